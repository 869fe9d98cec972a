/*
 * UpdateDialog has the same address, option and changes panels as TFBoot, plus a progress panel
 * with a step list and an elapsed-time label, and a Stop button shown in Update's place.
 * askAndUpdate plans the update: a refusal or any errors stop it, and warnings are put to the user
 * as a question. It then runs runUpdate on a std::jthread. The worker posts each UpdateEvent and
 * the final outcome back through queued invokeMethod calls, so showStep and finishUpdate touch
 * widgets only on the GUI thread. updating_ blocks a second start. The stop token only ends the
 * wait for the updater; reject and the destructor request stop and join the worker.
 */
#include "update/UpdateDialog.h"

#include "app/AppState.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "editors/GridCommands.h"
#include "lang/AddedTexts.h"
#include "lang/Problem.h"
#include "system/SendPing.h"
#include "update/UpdateArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace telvan {

namespace {

constexpr int kClientWidth = 449;
constexpr int kAddressPanelTop = kTitlePanelHeight;
constexpr int kAddressPanelHeight = 49;
constexpr int kOptionsPanelTop = kAddressPanelTop + kAddressPanelHeight;
constexpr int kOptionsPanelHeight = 72;
constexpr int kChangesPanelTop = kOptionsPanelTop + kOptionsPanelHeight;
constexpr int kChangesHeaderHeight = 24;
constexpr int kChangesSummaryHeight = 36;
constexpr int kChangesListHeight = 160;
constexpr int kButtonPanelHeight = 40;
// Inside the progress panel the step list is 128 - 30 = 98 pixels high, and the elapsed label sits
// at 128 - 24 = 104.
constexpr int kProgressHeight = 128;
constexpr int kAddressEditWidth = 41;

QWidget* panel(QWidget* parent, const char* name, int top, int height)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setGeometry(0, top, kClientWidth, height);
    return widget;
}

} // namespace

// Builds the same widgets as the address and options part of TFBoot; texts come from retranslate
// at show time.
UpdateDialog::UpdateDialog(DialogContext context, QWidget* parent)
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
    connect(changesHeader_, &QToolButton::clicked, this,
            [this] { setChangesExpanded(!changesList_->isVisibleTo(this)); });
    // While the dialog is hidden, field changes do not search the archive; FormShow refreshes the
    // comparison at its end.
    for (QLineEdit* edit : ip_)
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (isVisible())
                refreshChanges();
        });

    // The progress panel stays hidden until an update starts, so placePanels gives it no height.
    progressPanel_ = panel(this, "P_Progress", 0, kProgressHeight);
    steps_ = new QPlainTextEdit(progressPanel_);
    steps_->setObjectName("M_Steps");
    steps_->setReadOnly(true);
    steps_->setGeometry(16, 4, kClientWidth - 32, kProgressHeight - 30);
    elapsed_ = new QLabel(progressPanel_);
    elapsed_->setObjectName("L_Elapsed");
    elapsed_->setGeometry(16, kProgressHeight - 24, kClientWidth - 32, 20);
    progressPanel_->hide();
    // Every 500 ms the label shows the whole seconds since the updater started; duration_cast
    // truncates, so 2.7 s reads as 2. Before the UpdaterStarted event no start time is set, and
    // ticks change nothing.
    elapsedTimer_ = new QTimer(this);
    elapsedTimer_->setInterval(500);
    connect(elapsedTimer_, &QTimer::timeout, this, [this] {
        if (!updaterStartedAt_)
            return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - *updaterStartedAt_)
                                 .count();
        elapsed_->setText(
            qs(withValues(context_.text(Msg::UpdateRunningFor), {std::to_string(seconds)})));
    });

    QWidget* buttons = panel(this, "P_Button", 0, kButtonPanelHeight);
    buttonPanel_ = buttons;
    cancel_ = new QPushButton(buttons);
    cancel_->setObjectName("Btn_Cancel");
    cancel_->setGeometry(16, 6, 150, 28);
    update_ = new QPushButton(buttons);
    update_->setObjectName("Btn_Update");
    update_->setGeometry(kClientWidth - 16 - 200, 6, 200, 28);
    // Stop has exactly the geometry of Update; only one of the two is shown at a time.
    stop_ = new QPushButton(buttons);
    stop_->setObjectName("Btn_Stop");
    stop_->setGeometry(kClientWidth - 16 - 200, 6, 200, 28);
    stop_->hide();
    for (QPushButton* button : {cancel_, update_, stop_})
        button->setAutoDefault(false);
    // Stop only requests a stop; the worker sees it through its stop token.
    connect(stop_, &QPushButton::clicked, this, &UpdateDialog::stopWaiting);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(update_, &QPushButton::clicked, this, [this] { askAndUpdate(); });

    setChangesExpanded(false);
}

void UpdateDialog::setChangesExpanded(bool expanded)
{
    changesHeader_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    changesList_->setVisible(expanded);
    placePanels();
}

void UpdateDialog::placePanels()
{
    const int changesHeight = kChangesHeaderHeight + kChangesSummaryHeight +
                              (changesList_->isVisibleTo(this) ? kChangesListHeight : 0);
    changesPanel_->setGeometry(0, kChangesPanelTop, kClientWidth, changesHeight);
    // The progress panel is 0 pixels high when hidden and 128 when shown. With the list collapsed
    // and the progress shown, the dialog is kChangesPanelTop + 60 + 128 + 40 pixels high.
    const int progressHeight = progressPanel_->isVisibleTo(this) ? kProgressHeight : 0;
    progressPanel_->setGeometry(0, kChangesPanelTop + changesHeight, kClientWidth, progressHeight);
    buttonPanel_->setGeometry(0, kChangesPanelTop + changesHeight + progressHeight, kClientWidth,
                              kButtonPanelHeight);
    setFixedSize(kClientWidth,
                 kChangesPanelTop + changesHeight + progressHeight + kButtonPanelHeight);
}

void UpdateDialog::refreshChanges()
{
    const AppState& state = context_.state;
    changesList_->clear();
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

// Like FormShow's caller expects, this refills the option box and resets it to index 0; FormShow
// restores the saved index afterwards.
void UpdateDialog::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::UpdateTitle));
    title_->descriptionLabel()->setText(text(Msg::UpdateDescription));
    ipLabel_->setText(text(Msg::UpdateAddressLabel));
    for (int field = 0; field < 4; ++field)
        ip_[static_cast<std::size_t>(field)]->setToolTip(
            text(nthAfter(Msg::UpdateAddressByte1Hint, field)));
    optionLabel_->setText(text(Msg::UpdateOptionsLabel));
    options_->clear();
    options_->addItems({text(Msg::UpdateFirmwareAndConfiguration), text(Msg::UpdateFirmware),
                        text(Msg::UpdateConfiguration)});
    options_->setCurrentIndex(0);
    options_->setToolTip(text(Msg::UpdateOptionsHint));
    readBack_->setText(text(Msg::UpdateReadBack));
    readBack_->setToolTip(text(Msg::UpdateReadBackHint));
    cancel_->setText(text(Msg::UpdateCancel));
    cancel_->setToolTip(text(Msg::UpdateCancelHint));
    changesHeader_->setText(text(Msg::ChangesHeader));
    stop_->setText(text(Msg::ProbeStop));
    update_->setText(text(Msg::UpdateExecute));
    update_->setToolTip(text(Msg::UpdateExecuteHint));
}

void UpdateDialog::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void UpdateDialog::FormShow()
{
    retranslate();
    title_->codeLabel()->setText(qs(context_.state.SoftwareCode));
    std::array<std::string, 4> parts;
    const std::string& last = context_.state.settings.LastIpAddress;
    if (!last.empty() && Split_IP_Address(last, parts))
        for (std::size_t field = 0; field < 4; ++field)
            ip_[field]->setText(qs(parts[field]));
    options_->setCurrentIndex(context_.state.UpdateOptionIndex);
    readBack_->setChecked(context_.state.UpdateReadBack);
    refreshChanges();
    ip_[0]->setFocus();
}

bool UpdateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->text() != ".")
        return QDialog::eventFilter(watched, event);
    // The dot is never typed into an address field; it moves on to the next one.
    for (std::size_t field = 0; field + 1 < ip_.size(); ++field)
        if (watched == ip_[field] && ip_[field + 1]->isEnabled())
            ip_[field + 1]->setFocus(Qt::TabFocusReason);
    return true;
}

std::string UpdateDialog::addressText() const
{
    return composeIpAddress({toStd(ip_[0]->text()), toStd(ip_[1]->text()), toStd(ip_[2]->text()),
                             toStd(ip_[3]->text())});
}

// Joining here blocks until runUpdate has returned after seeing the stop request.
UpdateDialog::~UpdateDialog()
{
    // The updater keeps running; only the wait for it ends.
    worker_.request_stop();
    if (worker_.joinable())
        worker_.join();
}

// The join blocks the GUI thread until the worker has returned, so no worker is left running once
// the dialog closes.
void UpdateDialog::reject()
{
    stopWaiting();
    if (worker_.joinable())
        worker_.join();
    QDialog::reject();
}

void UpdateDialog::stopWaiting()
{
    worker_.request_stop();
}

void UpdateDialog::askAndUpdate()
{
    // Ignores the request while a run is in progress.
    if (updating_)
        return;
    AppState& state = context_.state;
    UpdateRequest request{.projectDir = state.ProjectDir,
                          .appDir = state.AppDir,
                          .masterDir = state.MasterDir,
                          .updater = updaterProgram(state),
                          .address = addressText(),
                          .option = options_->currentIndex(),
                          .readBack = readBack_->isChecked(),
                          .optionName = toStd(options_->currentText())};
    // A refusal text takes precedence, then errors, which also refuse; warnings only ask, and a
    // "no" answer ends here.
    UpdatePlan plan = planUpdate(request, context_.strings);
    MessageBoxes& boxes = context_.services.boxes;
    if (!plan.refusal.empty()) {
        boxes.error(plan.refusal);
        return;
    }
    if (!plan.errors.empty()) {
        boxes.error(context_.text(Msg::UpdateRefusedErrors) + "\n\n" +
                    describeAll(listedProblems(plan.errors), context_.strings));
        return;
    }
    if (!plan.warnings.empty() &&
        !boxes.question(context_.text(Msg::UpdateWarningsQuestion) + "\n\n" +
                        describeAll(listedProblems(plan.warnings), context_.strings)))
        return;
    updating_ = true;
    // The start time is cleared, so the elapsed label stays empty until this run's updater has
    // started.
    updaterStartedAt_.reset();
    steps_->clear();
    elapsed_->clear();
    progressPanel_->show();
    placePanels();
    update_->hide();
    stop_->show();
    // Stop stays disabled until the UpdaterStarted event arrives; before that there is no updater
    // to stop waiting for.
    stop_->setEnabled(false);
    elapsedTimer_->start();
    // Queues a callable to run on the GUI thread with this dialog as its context. All
    // worker-to-widget traffic goes through it.
    const auto post = [this](auto call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    // The worker owns moved copies of the plan and request. Assigning a new std::jthread first
    // requests a stop on any previous thread and joins it.
    worker_ = std::jthread([this, post, plan = std::move(plan),
                            request = std::move(request)](std::stop_token stop) {
        UpdateOutcome outcome;
        // An exception is turned into a failure at the Built step carrying its message.
        // finishUpdate still runs, so the dialog always leaves the updating state.
        try {
            outcome = runUpdate(
                plan, request,
                {context_.services.echoClient, context_.services.programRunner,
                 context_.services.clock},
                context_.strings,
                [&](const UpdateEvent& event) { post([this, event] { showStep(event); }); }, stop);
        } catch (const std::exception& error) {
            outcome.failedStep = UpdateStep::Built;
            outcome.failure = error.what();
        }
        post([this, outcome] { finishUpdate(outcome); });
    });
}

void UpdateDialog::showStep(const UpdateEvent& event)
{
    // The step name is the message id offset by the step's numeric value, so the message ids must
    // follow the UpdateStep order.
    const std::string name =
        context_.text(nthAfter(Msg::UpdateStepFirst, static_cast<int>(event.step)));
    // Files by their names: the folders are the configuration's and the program's own.
    std::string detail = event.detail;
    if (event.ok && (event.step == UpdateStep::JobFile || event.step == UpdateStep::UpdaterStarted))
        detail = pathToUtf8(pathFromUtf8(detail).filename());
    else if (event.ok && event.step == UpdateStep::Archived)
        detail = std::string(kHistoryFolder) + "/" + pathToUtf8(pathFromUtf8(detail).filename());
    // A check mark marks success and a cross marks failure; ": detail" is appended only when the
    // detail is non-empty.
    steps_->appendPlainText(
        qs((event.ok ? "\u2713 " : "\u2717 ") + name + (detail.empty() ? "" : ": " + detail)));
    // The choices are remembered once the device has answered.
    if (event.step == UpdateStep::Ping && event.ok) {
        AppState& state = context_.state;
        state.settings.LastIpAddress = addressText();
        state.UpdateOptionIndex = options_->currentIndex();
        state.UpdateReadBack = readBack_->isChecked();
    }
    if (event.step == UpdateStep::UpdaterStarted) {
        // Elapsed time counts from when this event reaches the GUI thread.
        updaterStartedAt_ = std::chrono::steady_clock::now();
        stop_->setEnabled(true);
    }
    if (event.step == UpdateStep::UpdaterEnded)
        stop_->setEnabled(false);
}

// The worker posts this call as its last act, so the join returns promptly. Afterwards the buttons
// are swapped back and the dialog reports the outcome.
void UpdateDialog::finishUpdate(const UpdateOutcome& outcome)
{
    if (worker_.joinable())
        worker_.join();
    updating_ = false;
    elapsedTimer_->stop();
    stop_->hide();
    update_->show();
    MessageBoxes& boxes = context_.services.boxes;
    // The archive failure is reported at most once for this dialog object, and only when an
    // archive failure text exists.
    if (!outcome.entry && !outcome.archiveFailure.empty() && !archiveWarningShown_) {
        archiveWarningShown_ = true;
        boxes.warning(context_.text(Msg::ArchiveNotWritten) + outcome.archiveFailure);
    }
    ping_res = outcome.pingResult;
    // A failure after a stop request gives no message at all.
    if (outcome.failedStep && outcome.stopped) {
        // The dialog was closed before anything was sent.
    } else if (outcome.failedStep) {
        // An unanswered ping is a warning; any other failed step is an error showing its failure
        // text.
        if (outcome.failedStep == UpdateStep::Ping && outcome.pingResult == kPingUnanswered)
            boxes.warning(outcome.failure);
        else
            boxes.error(outcome.failure);
    } else if (outcome.exitCode == 0) {
        boxes.information(context_.text(Msg::UpdateSucceeded));
    } else if (outcome.exitCode) {
        boxes.error(context_.text(Msg::UpdateFailed) + std::to_string(*outcome.exitCode));
    }
    // Refreshing compares against any entry this run has archived.
    refreshChanges();
}

} // namespace telvan
