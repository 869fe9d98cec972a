/*
 * TFBoot is a fixed-size dialog that collects a device address in four fields, an update option
 * and a read-back choice, and shows what has changed since the last archived update to that
 * address. Its panels are stacked from top-offset constants, and placePanels recomputes the
 * changes panel height, moves the button panel and resizes the dialog. Each showing runs FormShow,
 * which calls Set_Lang and then restores the saved address, option and read-back. Btn_UpdateClick
 * does the whole update on the GUI thread, in order: firmware check, ping, save the choices, write
 * the job file, archive it, run the updater, then report.
 */
#include "update/UBoot.h"

#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "editors/UComon.h"
#include "image/ImagePairWriter.h"
#include "lang/AddedTexts.h"
#include "update/JobFile.h"
#include "update/ProgramRunner.h"
#include "update/SendPing.h"
#include "update/UpdateArchive.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace telvan {

namespace {

// All panels share this width and are stacked top to bottom: title, address, options, changes,
// buttons. Each top is derived from the one above, e.g. the options panel starts at
// kTitlePanelHeight + 49.
constexpr int kClientWidth = 449;
constexpr int kAddressPanelTop = kTitlePanelHeight;
constexpr int kAddressPanelHeight = 49;
constexpr int kOptionsPanelTop = kAddressPanelTop + kAddressPanelHeight;
constexpr int kOptionsPanelHeight = 72;
constexpr int kChangesPanelTop = kOptionsPanelTop + kOptionsPanelHeight;
// The changes panel is 24 + 36 = 60 pixels high when collapsed, and 60 + 160 = 220 when the list
// is shown.
constexpr int kChangesHeaderHeight = 24;
constexpr int kChangesSummaryHeight = 36;
constexpr int kChangesListHeight = 160;
constexpr int kButtonPanelHeight = 40;
// The fields are placed every 52 pixels from x = 232, so each is followed by an 11-pixel gap. Each
// dot label sits at the next field's x minus 8, inside that gap.
constexpr int kAddressEditWidth = 41;

// Restores the normal cursor however the wait ends.
struct WaitCursor
{
    // The cursor is pushed in the constructor and popped in the destructor. A scoped object
    // therefore restores it even when the guarded call throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Creates a full-width child at a given top. A height of 0 is later replaced by placePanels.
QWidget* panel(QWidget* parent, const char* name, int top, int height)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setGeometry(0, top, kClientWidth, height);
    return widget;
}

} // namespace

// Widgets are created without texts; Set_Lang fills them in when the dialog is shown.
TFBoot::TFBoot(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context), title_(new TitlePanel(qs(context.state.SoftwareCode), this))
{
    setObjectName("TFBoot");
    title_->setGeometry(0, 0, kClientWidth, kTitlePanelHeight);

    QWidget* address = panel(this, "P_IP_Address", kAddressPanelTop, kAddressPanelHeight);
    ipLabel_ = new QLabel(address);
    ipLabel_->setObjectName("L_IP_Address");
    ipLabel_->setGeometry(16, 14, 210, 22);
    // Each field starts as "0" and gets this dialog as its event filter, so that the dot key can
    // be caught. Fields sit at x = 232, 284, 336 and 388; the last ends at 429, the same right
    // edge as the option box (232 + 197).
    for (int field = 0; field < 4; ++field) {
        auto* edit = new QLineEdit("0", address);
        edit->setObjectName(QString("E_IP%1").arg(field + 1));
        edit->setGeometry(232 + 52 * field, 13, kAddressEditWidth, 24);
        edit->installEventFilter(this);
        ip_[static_cast<std::size_t>(field)] = edit;
        if (field > 0)
            (new QLabel(".", address))->setGeometry(232 + 52 * field - 8, 13, 6, 24);
    }

    QWidget* options = panel(this, "P_Options", kOptionsPanelTop, kOptionsPanelHeight);
    optionLabel_ = new QLabel(options);
    optionLabel_->setObjectName("L_Update_Option");
    optionLabel_->setGeometry(16, 8, 210, 24);
    options_ = new QComboBox(options);
    options_->setObjectName("CB_Update_Options");
    options_->setGeometry(232, 8, 197, 24);
    readBack_ = new QCheckBox(options);
    readBack_->setObjectName("CB_Update_Option_Read_Back");
    readBack_->setGeometry(232, 40, 197, 24);

    // Created with height 0; placePanels gives it its real height.
    changesPanel_ = panel(this, "P_Changes", kChangesPanelTop, 0);
    changesHeader_ = new QToolButton(changesPanel_);
    changesHeader_->setObjectName("Btn_Changes");
    changesHeader_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    changesHeader_->setAutoRaise(true);
    changesHeader_->setGeometry(10, 0, kClientWidth - 20, kChangesHeaderHeight);
    changesSummary_ = new QLabel(changesPanel_);
    changesSummary_->setObjectName("L_Changes");
    changesSummary_->setWordWrap(true);
    changesSummary_->setTextFormat(Qt::PlainText);
    changesSummary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    changesSummary_->setGeometry(16, kChangesHeaderHeight, kClientWidth - 32,
                                 kChangesSummaryHeight);
    changesList_ = new QPlainTextEdit(changesPanel_);
    changesList_->setObjectName("M_Changes");
    changesList_->setReadOnly(true);
    changesList_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    changesList_->setGeometry(16, kChangesHeaderHeight + kChangesSummaryHeight, kClientWidth - 32,
                              kChangesListHeight - 8);
    // Uses isVisibleTo rather than isVisible, so the toggle reads the list's own state even when
    // an ancestor is hidden.
    connect(changesHeader_, &QToolButton::clicked, this,
            [this] { setChangesExpanded(!changesList_->isVisibleTo(this)); });
    // Typing in any field refreshes the comparison. While the dialog is hidden the archive is not
    // searched; FormShow refreshes it itself at its end.
    for (QLineEdit* edit : ip_)
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (isVisible())
                refreshChanges();
        });

    // The top of 0 is provisional; placePanels moves this panel below the changes panel.
    QWidget* buttons = panel(this, "P_Button", 0, kButtonPanelHeight);
    buttonPanel_ = buttons;
    cancel_ = new QPushButton(buttons);
    cancel_->setObjectName("Btn_Cancel");
    cancel_->setGeometry(16, 6, 150, 28);
    update_ = new QPushButton(buttons);
    update_->setObjectName("Btn_Update");
    // The Update button is right-aligned: 449 - 16 - 200 = 233.
    update_->setGeometry(kClientWidth - 16 - 200, 6, 200, 28);
    // None of the buttons takes the default role when focused, so a button is not pressed by Enter
    // just because it has focus.
    for (QPushButton* button : {cancel_, update_})
        button->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(update_, &QPushButton::clicked, this, [this] { Btn_UpdateClick(); });

    // Starting collapsed also gives the dialog its first size, through placePanels.
    setChangesExpanded(false);
}

void TFBoot::setChangesExpanded(bool expanded)
{
    changesHeader_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    changesList_->setVisible(expanded);
    placePanels();
}

void TFBoot::placePanels()
{
    // Collapsed, the dialog height is kChangesPanelTop + 60 + 40; expanded, kChangesPanelTop + 220
    // + 40.
    const int changesHeight = kChangesHeaderHeight + kChangesSummaryHeight +
                              (changesList_->isVisibleTo(this) ? kChangesListHeight : 0);
    changesPanel_->setGeometry(0, kChangesPanelTop, kClientWidth, changesHeight);
    buttonPanel_->setGeometry(0, kChangesPanelTop + changesHeight, kClientWidth,
                              kButtonPanelHeight);
    setFixedSize(kClientWidth, kChangesPanelTop + changesHeight + kButtonPanelHeight);
}

void TFBoot::refreshChanges()
{
    const AppState& state = context_.state;
    // The list is cleared first, so it stays empty when there is no earlier entry.
    changesList_->clear();
    // Finds the last archived entry for this configuration and typed address. With no entry, or no
    // changes computed from it, only the "nothing before" text is shown.
    const std::optional<ArchiveEntry> last = lastEntryFor(state.ProjectDir, addressText());
    const std::optional<EntryChanges> changes =
        last ? changesSince(*last, state.ProjectDir, context_.strings) : std::nullopt;
    if (!changes) {
        changesSummary_->setText(qs(context_.text(Msg::ChangesNothingBefore)));
        return;
    }
    changesSummary_->setText(qs(changes->summary));
    QStringList lines;
    for (const std::string& line : changes->lines)
        lines << qs(line);
    changesList_->setPlainText(lines.join('\n'));
}

// Refilling the option box resets its selection to index 0. FormShow restores the saved index
// afterwards, so calling Set_Lang on its own loses the user's choice.
void TFBoot::Set_Lang()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::UpdateTitle));
    title_->descriptionLabel()->setText(text(Msg::UpdateDescription));
    ipLabel_->setText(text(Msg::UpdateAddressLabel));
    // Each field's hint id is taken with nthAfter from the first byte's hint, offset by the field
    // index.
    for (int field = 0; field < 4; ++field)
        ip_[static_cast<std::size_t>(field)]->setToolTip(
            text(nthAfter(Msg::UpdateAddressByte1Hint, field)));
    optionLabel_->setText(text(Msg::UpdateOptionsLabel));
    options_->clear();
    // The order of the options matters: the index is saved to state, passed into the job, and
    // compared with kConfigurationOnly.
    options_->addItems({text(Msg::UpdateFirmwareAndConfiguration), text(Msg::UpdateFirmware),
                        text(Msg::UpdateConfiguration)});
    options_->setCurrentIndex(0);
    options_->setToolTip(text(Msg::UpdateOptionsHint));
    readBack_->setText(text(Msg::UpdateReadBack));
    readBack_->setToolTip(text(Msg::UpdateReadBackHint));
    cancel_->setText(text(Msg::UpdateCancel));
    cancel_->setToolTip(text(Msg::UpdateCancelHint));
    changesHeader_->setText(text(Msg::ChangesHeader));
    update_->setText(text(Msg::UpdateExecute));
    update_->setToolTip(text(Msg::UpdateExecuteHint));
}

// FormShow runs before the base handler, so every showing reloads the texts and the saved choices.
void TFBoot::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFBoot::FormShow()
{
    Set_Lang();
    title_->codeLabel()->setText(qs(context_.state.SoftwareCode));
    std::array<std::string, 4> parts;
    const std::string& last = context_.state.settings.LastIpAddress;
    // The saved address is applied only when it is non-empty and Split_IP_Address accepts it.
    // Otherwise the fields keep their current text, initially "0".
    if (!last.empty() && Split_IP_Address(last, parts))
        for (std::size_t field = 0; field < 4; ++field)
            ip_[field]->setText(qs(parts[field]));
    // Restored after Set_Lang has cleared and refilled the box.
    options_->setCurrentIndex(context_.state.UpdateOptionIndex);
    readBack_->setChecked(context_.state.UpdateReadBack);
    refreshChanges();
    ip_[0]->setFocus();
}

// Only a key press whose text is "." is handled; everything else goes to the base filter. The dot
// moves focus to the next field if that field is enabled. In the last field focus stays where it
// is, and the dot is swallowed in every case.
bool TFBoot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->text() != ".")
        return QDialog::eventFilter(watched, event);
    // The dot is never typed into an address field; it moves on to the next one.
    for (std::size_t field = 0; field + 1 < ip_.size(); ++field)
        if (watched == ip_[field] && ip_[field + 1]->isEnabled())
            ip_[field + 1]->setFocus(Qt::TabFocusReason);
    return true;
}

std::string TFBoot::addressText() const
{
    return composeIpAddress({toStd(ip_[0]->text()), toStd(ip_[1]->text()), toStd(ip_[2]->text()),
                             toStd(ip_[3]->text())});
}

// The callback processes pending events while waiting for an answer, so the window keeps
// repainting and accepting input. The raw outcome is kept in ping_res to choose the message.
bool TFBoot::Send_Ping()
{
    const PingCheck check =
        telvan::Send_Ping(addressText(), context_.services.echoClient, context_.services.clock,
                          [] { QApplication::processEvents(); });
    ping_res = check.ping_res;
    return check.reachable;
}

// The job holds the address, the option index, the read-back flag and the master and project
// folders. It is written as the job file in the application folder.
SaveResult TFBoot::Compile_XML_Parameter_New_Boot()
{
    const UpdateJob job{addressText(), options_->currentIndex(), readBack_->isChecked(),
                        context_.state.MasterDir, context_.state.ProjectDir};
    return telvan::Compile_XML_Parameter_New_Boot(context_.state.AppDir / kJobFileName, job);
}

void TFBoot::Btn_UpdateClick()
{
    // Nothing is sent when the firmware the option asks for is not there.
    const std::filesystem::path firmware = context_.state.MasterDir / kFirmwareFileName;
    // The configuration-only option needs no firmware file; every other option refuses to go on
    // without it.
    if (options_->currentIndex() != kConfigurationOnly && !isRegularFile(firmware)) {
        context_.services.boxes.error(context_.text(Msg::FirmwareMissing) + pathToUtf8(firmware));
        return;
    }
    // The check lets the windows work; a second press meanwhile must not start another one.
    update_->setEnabled(false);
    const bool reachable = Send_Ping();
    update_->setEnabled(true);
    if (!reachable) {
        // An unanswered ping gives a "device not found" warning; any other failed check gives an
        // error asking to check the address.
        if (ping_res == kPingUnanswered)
            context_.services.boxes.warning(context_.text(Msg::DeviceNotFound));
        else
            context_.services.boxes.error(context_.text(Msg::CheckTheIpAddress));
        return;
    }
    // The choices are saved only after the device has answered, and before the job is written, so
    // they persist even if writing the job fails.
    AppState& state = context_.state;
    state.settings.LastIpAddress = addressText();
    state.UpdateOptionIndex = options_->currentIndex();
    state.UpdateReadBack = readBack_->isChecked();
    // If the job file cannot be saved, this reports it and stops; nothing is archived or run.
    if (!context_.reportUnlessSaved(Compile_XML_Parameter_New_Boot(), state.AppDir / kJobFileName))
        return;
    // The record of what goes to the device; a failure to write it never stops the update.
    ArchiveWrite record = archiveUpdate(state.ProjectDir, state.AppDir / kJobFileName,
                                        {.deviceAddress = addressText(),
                                         .updateOption = toStd(options_->currentText()),
                                         .readBack = readBack_->isChecked(),
                                         .programVersion = std::string(kProgramVersion)},
                                        std::chrono::system_clock::now());
    // The flag is a member, so the archive failure is shown at most once for this dialog object.
    if (!record.entry && !archiveWarningShown_) {
        archiveWarningShown_ = true;
        context_.services.boxes.warning(context_.text(Msg::ArchiveNotWritten) + record.failure);
    }
    const std::filesystem::path updater = updaterProgram(state);
    ProgramRun run;
    {
        // The block limits the wait cursor to the updater run, which blocks the GUI thread until
        // the program returns.
        const WaitCursor wait;
        run = runProgram(updater, context_.services.programRunner, context_.services.clock);
    }
    if (!run.started)
        context_.services.boxes.error(context_.text(Msg::UpdaterNotStarted) + pathToUtf8(updater));
    // The exit code is stored in the archived entry only when both the entry and an exit code
    // exist.
    if (record.entry && run.exitCode)
        recordUpdaterExit(*record.entry, *run.exitCode);
    // Exit code 0 reports success; any other exit code reports failure with its number; no exit
    // code adds no further message.
    if (run.started && run.exitCode == 0)
        context_.services.boxes.information(context_.text(Msg::UpdateSucceeded));
    else if (run.started && run.exitCode)
        context_.services.boxes.error(context_.text(Msg::UpdateFailed) +
                                      std::to_string(*run.exitCode));
    // Refreshing afterwards compares against the entry that was just archived.
    refreshChanges();
}

} // namespace telvan
