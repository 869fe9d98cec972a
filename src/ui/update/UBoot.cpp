#include "update/UBoot.h"

#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "editors/UComon.h"
#include "lang/AddedTexts.h"
#include "update/JobFile.h"
#include "update/ProgramRunner.h"
#include "update/SendPing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace telvan {

namespace {

constexpr int kClientWidth = 449;
constexpr int kAddressPanelTop = kTitlePanelHeight;
constexpr int kAddressPanelHeight = 49;
constexpr int kOptionsPanelTop = kAddressPanelTop + kAddressPanelHeight;
constexpr int kOptionsPanelHeight = 72;
constexpr int kButtonPanelTop = kOptionsPanelTop + kOptionsPanelHeight;
constexpr int kButtonPanelHeight = 40;
constexpr int kAddressEditWidth = 41;

// Restores the normal cursor however the wait ends.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QWidget* panel(QWidget* parent, const char* name, int top, int height)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setGeometry(0, top, kClientWidth, height);
    return widget;
}

} // namespace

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

    QWidget* buttons = panel(this, "P_Button", kButtonPanelTop, kButtonPanelHeight);
    cancel_ = new QPushButton(buttons);
    cancel_->setObjectName("Btn_Cancel");
    cancel_->setGeometry(16, 6, 150, 28);
    update_ = new QPushButton(buttons);
    update_->setObjectName("Btn_Update");
    update_->setGeometry(kClientWidth - 16 - 200, 6, 200, 28);
    for (QPushButton* button : {cancel_, update_})
        button->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(update_, &QPushButton::clicked, this, [this] { Btn_UpdateClick(); });

    setFixedSize(kClientWidth, kButtonPanelTop + kButtonPanelHeight);
}

void TFBoot::Set_Lang()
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
    update_->setText(text(Msg::UpdateExecute));
    update_->setToolTip(text(Msg::UpdateExecuteHint));
}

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
    if (!last.empty() && Split_IP_Address(last, parts))
        for (std::size_t field = 0; field < 4; ++field)
            ip_[field]->setText(qs(parts[field]));
    options_->setCurrentIndex(context_.state.UpdateOptionIndex);
    readBack_->setChecked(context_.state.UpdateReadBack);
    ip_[0]->setFocus();
}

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

bool TFBoot::Send_Ping()
{
    const PingCheck check =
        telvan::Send_Ping(addressText(), context_.services.echoClient, context_.services.clock,
                          [] { QApplication::processEvents(); });
    ping_res = check.ping_res;
    return check.reachable;
}

SaveResult TFBoot::Compile_XML_Parameter_New_Boot()
{
    const UpdateJob job{addressText(), options_->currentIndex(), readBack_->isChecked(),
                        context_.state.MasterDir, context_.state.ProjectDir};
    return telvan::Compile_XML_Parameter_New_Boot(context_.state.AppDir / kJobFileName, job);
}

void TFBoot::Btn_UpdateClick()
{
    // The check lets the windows work; a second press meanwhile must not start another one.
    update_->setEnabled(false);
    const bool reachable = Send_Ping();
    update_->setEnabled(true);
    if (!reachable) {
        if (ping_res == kPingUnanswered)
            context_.services.boxes.warning(context_.text(Msg::DeviceNotFound));
        else
            context_.services.boxes.error(context_.text(Msg::CheckTheIpAddress));
        return;
    }
    AppState& state = context_.state;
    state.settings.LastIpAddress = addressText();
    state.UpdateOptionIndex = options_->currentIndex();
    state.UpdateReadBack = readBack_->isChecked();
    if (!context_.reportUnlessSaved(Compile_XML_Parameter_New_Boot(), state.AppDir / kJobFileName))
        return;
    const std::filesystem::path updater = updaterProgram(state);
    bool started = false;
    {
        const WaitCursor wait;
        started = Start_Program(updater, context_.services.programRunner, context_.services.clock);
    }
    if (!started)
        context_.services.boxes.error(context_.text(Msg::UpdaterNotStarted) + pathToUtf8(updater));
}

} // namespace telvan
