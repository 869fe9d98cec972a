/*
 * The configurator's main window: a fixed-size form of labels and buttons placed by coordinates
 * for the steps of a configuration, with each button routed through buttonClicked. FormCreate
 * builds the controls, sets up the folders and settings, loads the language and the last
 * configuration, and then fills in every text. applyLanguage redoes those texts and then each
 * registered window's, in ascending order. Dialogs come from the factories in dialogs_, and a
 * factory left unset makes its button do nothing. A timer runs the version check beside the event
 * loop while internet and update are both enabled.
 */
#include "app/MainWindow.h"

#include "base/FolderLock.h"

#include "CommissioningReport.h"
#include "app/Beside.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DmxDefaultsEditor.h"
#include "image/DeviceImages.h"
#include "lang/AddedTexts.h"
#include "options/AboutDialog.h"
#include "options/OptionsDialog.h"
#include "options/VersionCheck.h"
#include "project/NewConfigurationDialog.h"
#include "project/NewFromDialog.h"
#include "project/OpenConfigurationDialog.h"
#include "project/ProjectFolders.h"
#include "site/SiteDialog.h"
#include "update/HistoryDialog.h"
#include "update/UpdateDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace telvan {

namespace {

// Pixel geometry of the fixed form: eight step labels spaced 44 apart starting at y 128, of which
// only the first five show. The update button's top at 288 also places the line and the window
// height below it.
constexpr int kClientWidth = 694;
constexpr int kStepLabelCount = 8;
constexpr int kVisibleSteps = 5;
constexpr int kStepTop = 128;
constexpr int kStepSpacing = 44;
constexpr int kCreateBinTop = 288;
// The first check comes one minute after the timer starts; each finished check restarts the timer
// at 7 200 000 ms, which is two hours.
constexpr int kUpdateTimerFirstTickMs = 60000;
constexpr int kUpdateTimerPeriodMs = 7200000;

// A button with one of the style's icons at the size it shows: the style's whole icon, read at
// every size it comes in, is taken only for a large one (reading them all slows the start).
QPushButton* makeButton(QWidget* parent, const char* name, QRect geometry,
                        QStyle::StandardPixmap icon, int iconExtent = 0)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // The default extent of 0 takes the single pixmap the style gives for this widget instead of
    // the whole icon.
    if (iconExtent > 0) {
        button->setIconSize({iconExtent, iconExtent});
        button->setIcon(parent->style()->standardIcon(icon));
    } else {
        button->setIcon(QIcon(parent->style()->standardPixmap(icon, nullptr, parent)));
    }
    return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, QPoint position, bool bold = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->move(position);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// Shows `text`, shortened with an ellipsis when it does not fit; the whole text stays in the hint.
void setFittedText(QLabel* label, const QString& text)
{
    label->setToolTip(text);
    // Elides to the label's current width, so a label must be sized before text goes in; both
    // configuration labels are resized to 590 in createControls.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
}

} // namespace

MainWindow::MainWindow(const DataLocations& locations, Services services) : services_(services)
{
    setObjectName("TFTelvanoFirmWare");
    FormCreate(locations);
}

void MainWindow::createControls()
{
    // Giving only the title, the system menu and the close button leaves out the minimise and
    // maximise buttons, which fits the fixed size set below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    swCode_ = makeLabel(this, "L_SW_Code", {16, 8});
    styleSoftwareCodeLabel(swCode_);
    swDesc_ = makeLabel(this, "L_SW_Desc", {16, 42}, true);
    begin_ = makeLabel(this, "L_Begin", {16, 84}, true);

    auto* frame = new QFrame(this);
    frame->setObjectName("Shape2");
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(80, 70, 604, 36);
    nameConf_ = makeLabel(this, "L_Name_Conf", {87, 75});
    nameConf_->resize(590, 16);
    nameConfL2_ = makeLabel(this, "L_Name_Conf_L2", {87, 88});
    nameConfL2_->resize(590, 16);

    btnInfo_ = makeButton(this, "Btn_Info", {516, 8, 50, 50}, QStyle::SP_MessageBoxInformation, 32);
    btnOpz_ = makeButton(this, "Btn_Opz", {574, 8, 50, 50}, QStyle::SP_FileDialogDetailedView, 32);
    btnClose_ = makeButton(this, "Btn_Close", {632, 8, 50, 50}, QStyle::SP_DialogCloseButton, 32);

    linkUpdate_ = makeLabel(this, "LL_Update", {208, 19});
    linkUpdate_->setCursor(Qt::PointingHandCursor);
    linkUpdate_->hide();
    connect(linkUpdate_, &QLabel::linkActivated, this,
            [this](const QString& link) { services_.urlOpener.open(toStd(link)); });

    // Labels are made for all eight steps in their places, with step 3 at y 128 + 44·2 = 216. Only
    // the first five are shown and bold; the rest stay hidden, though retranslate still gives them
    // text.
    for (int step = 1; step <= kStepLabelCount; ++step) {
        const QByteArray name = "L_Step_" + QByteArray::number(step);
        QLabel* label =
            makeLabel(this, name.constData(), {16, kStepTop + kStepSpacing * (step - 1)},
                      step <= kVisibleSteps);
        label->setVisible(step <= kVisibleSteps);
        stepLabels_.push_back(label);
    }

    btnNew_ = makeButton(this, "Btn_New", {80, 112, 170, 36}, QStyle::SP_FileIcon);
    btnOpen_ = makeButton(this, "Btn_Open", {258, 112, 170, 36}, QStyle::SP_DialogOpenButton);
    btnNewFrom_ =
        makeButton(this, "Btn_New_From", {436, 112, 170, 36}, QStyle::SP_FileDialogNewFolder);
    btnPrmGen_ = makeButton(this, "Btn_Prm_Gen", {80, 156, 170, 36}, QStyle::SP_ComputerIcon);
    btnModMSetAccess_ =
        makeButton(this, "Btn_ModM_SetAccess", {80, 200, 170, 36}, QStyle::SP_FileDialogListView);
    btnDmxDefault_ =
        makeButton(this, "Btn_DMX_Default", {80, 244, 170, 36}, QStyle::SP_FileDialogContentsView);
    btnCreateBin_ =
        makeButton(this, "Btn_CreateBin", {80, kCreateBinTop, 170, 36}, QStyle::SP_ArrowUp);

    // Under the steps: the record of what this configuration sent to devices.
    btnHistory_ = makeButton(this, "Btn_History", {80, kCreateBinTop + 62, 170, 30},
                             QStyle::SP_FileDialogDetailedView);
    btnReport_ = makeButton(this, "Btn_Report", {258, kCreateBinTop + 62, 170, 30},
                            QStyle::SP_FileDialogInfoView);
    // Every configuration at once.
    btnSite_ = makeButton(this, "Btn_Site", {436, kCreateBinTop + 62, 170, 30}, QStyle::SP_DirIcon);

    // Level with the fifth step label, the last visible one, at y 128 + 44·4 = 304.
    kolvar_ = makeLabel(this, "L_Kolvar", {565, stepLabels_[kVisibleSteps - 1]->y()});
    kolvar_->setText(QString("<a href=\"#\">%1</a>").arg(qs(std::string(kMakerHost))));
    kolvar_->setCursor(Qt::PointingHandCursor);
    connect(kolvar_, &QLabel::linkActivated, this, [this] { openMakerSite(); });

    auto* line = new QFrame(this);
    line->setObjectName("Shape1");
    line->setFrameShape(QFrame::HLine);
    // The line sits at y 288 + 51 = 339, just above the history, report and site buttons at y 350.
    line->setGeometry(10, kCreateBinTop + 51, 674, 1);

    for (QPushButton* button :
         {btnInfo_, btnOpz_, btnClose_, btnNew_, btnOpen_, btnNewFrom_, btnPrmGen_,
          btnModMSetAccess_, btnDmxDefault_, btnCreateBin_, btnHistory_, btnReport_, btnSite_})
        connect(button, &QPushButton::clicked, this, [this, button] { buttonClicked(button); });

    // A height of 288 + 52 + 100 = 440 leaves room under the line for the row of 30-pixel buttons.
    setFixedSize(kClientWidth, kCreateBinTop + 52 + 100);

    timerUpdate_ = new QTimer(this);
    timerUpdate_->setObjectName("Timer_Update");
    timerUpdate_->setInterval(kUpdateTimerFirstTickMs);
    connect(timerUpdate_, &QTimer::timeout, this, [this] { checkForNewVersion(); });
}

void MainWindow::FormCreate(const DataLocations& locations)
{
    // The controls must exist first, because every later step sets their texts or starts the
    // timer.
    createControls();
    const std::vector<FolderProblem> folderProblems = initFolders(state_, locations);
    state_.UpdateReadBack = true;
    state_.settings = readSettingsFile(state_.settingsFile());
    // settingsOnDisk_ takes what was read only when the file exists; closeEvent compares the
    // current settings with it to decide whether to write.
    if (isRegularFile(state_.settingsFile()))
        settingsOnDisk_ = state_.settings;
    updateTimerEnabling();
    setProductTexts(state_);
    setWindowTitle(qs(state_.WindowTitle));
    swCode_->setText(qs(state_.SoftwareCode));
    swCode_->adjustSize();
    swDesc_->setText(qs(state_.SoftwareDescription));
    swDesc_->adjustSize();
    // The language is loaded before the configuration labels and retranslate, because both take
    // their texts from strings_.
    LoadLanguage(strings_, state_.languageFolders(), state_.settings.LanguageName,
                 state_.LanguageVersion);
    restoreLastConfiguration(state_);
    showConfigurationLabels();
    retranslate();
    Set_Files(state_);
    state_.RowClipboard.clear();
    // Folder problems are reported last, once the texts are in the chosen language.
    for (const FolderProblem& problem : folderProblems)
        services_.boxes.error(strings_[Msg::FolderNotCreated] + pathToUtf8(problem.folder) + " (" +
                              problem.reason + ")");
}

void MainWindow::showConfigurationLabels()
{
    if (state_.projectOpen()) {
        setFittedText(nameConf_, qs(strings_[Msg::OpenedConfiguration]));
        setFittedText(nameConfL2_, qs(state_.settings.ProjectName));
    } else {
        setFittedText(nameConf_, qs(strings_[Msg::NoConfigurationOpened]));
        setFittedText(nameConfL2_, qs(strings_[Msg::UseStep1ToOpenOrCreate]));
    }
}

void MainWindow::retranslate()
{
    for (int step = 0; step < kStepLabelCount; ++step) {
        stepLabels_[step]->setText(qs(strings_[nthAfter(Msg::StepLabel1, step)]));
        stepLabels_[step]->adjustSize();
    }
    begin_->setText(qs(strings_[Msg::Begin]));
    begin_->adjustSize();
    // The icon buttons carry no text: their hints name them for a screen reader too.
    for (const auto& [button, hint] :
         {std::pair{btnInfo_, Msg::InformationHint}, std::pair{btnOpz_, Msg::OptionsHint},
          std::pair{btnClose_, Msg::CloseConfiguratorHint}}) {
        button->setToolTip(qs(strings_[hint]));
        button->setAccessibleName(qs(strings_[hint]));
    }
    const struct
    {
        QPushButton* button;
        Msg caption;
        Msg hint;
    } steps[] = {{btnNew_, Msg::NewConfigurationCaption, Msg::NewConfigurationHint},
                 {btnOpen_, Msg::OpenConfigurationCaption, Msg::OpenConfigurationHint},
                 {btnNewFrom_, Msg::NewFromButton, Msg::NewFromHint},
                 {btnPrmGen_, Msg::SetCommunicationCaption, Msg::SetCommunicationHint},
                 {btnDmxDefault_, Msg::DmxDefaultValueCaption, Msg::DmxDefaultValueHint},
                 {btnCreateBin_, Msg::UpdateDeviceCaption, Msg::UpdateDeviceHint}};
    for (const auto& step : steps) {
        step.button->setText(qs(strings_[step.caption]));
        step.button->setToolTip(qs(strings_[step.hint]));
    }
    btnModMSetAccess_->setText(qs(strings_[Msg::SetAccessButton]));
    qtTranslations_.use(state_.settings.LanguageName);
    btnHistory_->setText(qs(strings_[Msg::HistoryButton]));
    btnReport_->setText(qs(strings_[Msg::ReportButton]));
    btnReport_->setToolTip(qs(strings_[Msg::ReportSaveTitle]));
    btnHistory_->setToolTip(qs(strings_[Msg::HistoryTitle]));
    btnSite_->setText(qs(strings_[Msg::SiteButton]));
    btnSite_->setToolTip(qs(strings_[Msg::SiteTitle]));
}

void MainWindow::registerLanguageWindow(LanguageAware* window, int order)
{
    // Inserting before the first entry with a larger order keeps languageWindows_ sorted; windows
    // with equal orders stay in the order they registered.
    const auto at = std::find_if(languageWindows_.begin(), languageWindows_.end(),
                                 [order](const auto& entry) { return entry.first > order; });
    languageWindows_.insert(at, {order, window});
}

void MainWindow::applyLanguage()
{
    retranslate();
    showConfigurationLabels();
    // The main window's own texts come first, then the registered windows from the lowest order
    // up.
    for (const auto& [order, window] : languageWindows_)
        window->retranslate();
}

DialogContext MainWindow::dialogContext()
{
    // The context holds references to state_ and strings_, so it must not outlive this window.
    return {state_, strings_, services_};
}

// Buttons that need no open configuration are handled first; every other button is refused with
// ProjectNotValid until a configuration is open.
void MainWindow::buttonClicked(QObject* control)
{
    if (control == btnNew_) {
        askNewConfiguration();
        return;
    }
    if (control == btnOpen_) {
        askOpenConfiguration();
        return;
    }
    if (control == btnNewFrom_) {
        if (dialogs_.newFromDialog && dialogs_.newFromDialog()->exec() == QDialog::Accepted)
            showConfigurationLabels();
        return;
    }
    if (control == btnClose_) {
        close();
        return;
    }
    if (control == btnInfo_) {
        if (dialogs_.aboutDialog)
            dialogs_.aboutDialog()->exec();
        return;
    }
    if (control == btnOpz_) {
        if (dialogs_.optionsDialog && dialogs_.optionsDialog()->exec() == QDialog::Accepted) {
            // Accepted options are saved at once. A failed save is reported, but the timer follows
            // the new settings all the same.
            dialogContext().reportUnlessSaved(Save_Setting(), state_.settingsFile());
            updateTimerEnabling();
        }
        return;
    }
    if (!state_.projectOpen()) {
        services_.boxes.error(strings_[Msg::ProjectNotValid]);
        return;
    }
    if (control == btnPrmGen_ && dialogs_.communicationEditor)
        dialogs_.communicationEditor()->exec();
    else if (control == btnModMSetAccess_ && dialogs_.accessTableEditor)
        dialogs_.accessTableEditor()->exec();
    else if (control == btnDmxDefault_ && dialogs_.dmxDefaultsEditor)
        dialogs_.dmxDefaultsEditor()->exec();
    else if (control == btnCreateBin_)
        buildAndShowUpdate();
    else if (control == btnHistory_ && dialogs_.historyDialog)
        dialogs_.historyDialog()->exec();
    else if (control == btnSite_ && dialogs_.siteDialog)
        dialogs_.siteDialog()->exec();
    else if (control == btnReport_) {
        // Suggests "<configuration name> report.pdf" in the project folder; an empty result means
        // the user cancelled the file dialog.
        const QString file = QFileDialog::getSaveFileName(
            this, qs(strings_[Msg::ReportSaveTitle]),
            qpath(state_.ProjectDir / (state_.settings.ProjectName + " report.pdf")),
            "PDF (*.pdf)");
        if (file.isEmpty())
            return;
        // The technician's name and remarks go on the report; both may stay empty.
        bool given = false;
        const QString technician = QInputDialog::getText(this, qs(strings_[Msg::ReportSaveTitle]),
                                                         qs(strings_[Msg::ReportTechnicianLabel]),
                                                         QLineEdit::Normal, QString(), &given);
        // Cancelling any of the three questions ends without writing, while an accepted empty
        // answer is kept and passed on.
        if (!given)
            return;
        const QString remarks = QInputDialog::getMultiLineText(
            this, qs(strings_[Msg::ReportSaveTitle]), qs(strings_[Msg::ReportRemarksLabel]),
            QString(), &given);
        if (!given)
            return;
        // The evidence of the bus: the newest probe and run unless the technician picks another.
        const QStringList choices = {qs(strings_[Msg::ReportEvidenceLatest]),
                                     qs(strings_[Msg::ReportEvidenceAll]),
                                     qs(strings_[Msg::ReportEvidenceNone])};
        const QString chosen = QInputDialog::getItem(this, qs(strings_[Msg::ReportSaveTitle]),
                                                     qs(strings_[Msg::ReportEvidenceLabel]),
                                                     choices, 0, false, &given);
        if (!given)
            return;
        // Matched by text against the list, so the first choice, and any text that matches neither
        // of the other two, gives Latest.
        const EvidenceShown evidence = chosen == choices[1]   ? EvidenceShown::All
                                       : chosen == choices[2] ? EvidenceShown::None
                                                              : EvidenceShown::Latest;
        // Built from UTF-16 so that characters outside the local code page survive in the path.
        const std::filesystem::path pdf = file.toStdU16String();
        if (writeReport(pdf, toStd(technician), toStd(remarks), evidence))
            services_.boxes.information(strings_[Msg::ReportWritten] + pathToUtf8(pdf));
    }
}

bool MainWindow::writeReport(const std::filesystem::path& pdf, const std::string& technician,
                             const std::string& remarks, EvidenceShown evidence)
{
    const ReportWrite written =
        writeCommissioningReport({.projectDir = state_.ProjectDir,
                                  .configurationName = state_.settings.ProjectName,
                                  .technician = technician,
                                  .remarks = remarks,
                                  .evidence = evidence},
                                 pdf);
    // On a failure, failure is read for the reason; on success the PDF is opened through a file
    // URL.
    if (!written.written) {
        services_.boxes.error(strings_[Msg::ReportNotWritten] +
                              describe(*written.failure, strings_));
        return false;
    }
    services_.urlOpener.open(toStd(QUrl::fromLocalFile(qpath(pdf)).toString()));
    return true;
}

void MainWindow::buildAndShowUpdate()
{
    {
        // The images in bin are brought up to date for the dialog's "What changes"; the update
        // itself takes the lock again and writes the images of the configuration it checked.
        std::string busy;
        // The lock lives only inside this block, so it is released before the update dialog takes
        // it again.
        const std::optional<FolderLock> lock = FolderLock::tryLock(state_.ProjectDir, busy);
        if (!lock) {
            services_.boxes.error(lockFailureText(busy, strings_));
            return;
        }
        // A build problem stops here before anything is written; writing the images can fail on
        // its own afterwards.
        const ImageBuild build = buildImages(state_.ProjectDir);
        std::optional<Problem> problem = build.problem();
        if (!problem)
            problem = writeDeviceImages(state_.ProjectDir, build.images);
        if (problem) {
            services_.boxes.error(describe(*problem, strings_));
            return;
        }
    }
    if (dialogs_.updateDialog) {
        UpdateDialog* boot = dialogs_.updateDialog();
        boot->Form_Type = 1;
        boot->exec();
    }
}

void MainWindow::askOpenConfiguration()
{
    if (!dialogs_.openConfigurationDialog ||
        dialogs_.openConfigurationDialog()->exec() != QDialog::Accepted)
        return;
    // The name is read from the same dialog after it closed with Accepted.
    openConfiguration(state_, dialogs_.openConfigurationDialog()->Name_Conf());
    showConfigurationLabels();
}

void MainWindow::askNewConfiguration()
{
    if (dialogs_.newConfigurationDialog &&
        dialogs_.newConfigurationDialog()->exec() == QDialog::Accepted)
        showConfigurationLabels();
}

SaveResult MainWindow::Save_Setting()
{
    SaveResult saved = writeSettingsFile(state_.settingsFile(), state_.settings);
    // settingsOnDisk_ moves only on a successful write, so after a failed save the settings still
    // differ from it and are written again at close.
    if (saved)
        settingsOnDisk_ = state_.settings;
    return saved;
}

void MainWindow::updateTimerEnabling()
{
    // Both switches must be on. Turning either one off stops a pending check, and an already
    // running timer is not restarted, so its countdown continues.
    const bool enable = state_.settings.EnableInternet && state_.settings.EnableUpdate;
    if (!enable)
        timerUpdate_->stop();
    else if (!timerUpdate_->isActive())
        timerUpdate_->start();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A settings file that cannot be written must not keep the program from closing; one that
    // holds the settings already is left as it is.
    if (settingsOnDisk_ != state_.settings || !isRegularFile(state_.settingsFile()))
        Save_Setting();
    event->accept();
}

void MainWindow::openMakerSite()
{
    services_.urlOpener.open(homePageUrl());
}

void MainWindow::checkForNewVersion()
{
    // Stopped while a check runs, so no second check starts before this one reports; the result
    // handler starts the timer again.
    timerUpdate_->stop();
    // The server may take its time: the windows work meanwhile.
    if (versionCheck_.joinable())
        versionCheck_.join();
    // Check_Version runs on its own thread, and the result lambda runs on this window's thread,
    // where it may touch the label and the timer. An exception in the check arrives as false and
    // hides the link.
    versionCheck_ = runBeside<bool>(
        this, [this] { return Check_Version(services_.http); },
        [this](bool newer) {
            if (newer) {
                linkUpdate_->setTextFormat(Qt::RichText);
                linkUpdate_->setText(
                    linkHtml(qs(downloadPageUrl()), qs(strings_[Msg::NewVersionAvailableLink])));
                linkUpdate_->adjustSize();
                linkUpdate_->show();
            } else {
                linkUpdate_->hide();
            }
            // Every check after the first waits the two-hour period.
            timerUpdate_->setInterval(kUpdateTimerPeriodMs);
            timerUpdate_->start();
        });
}

} // namespace telvan
