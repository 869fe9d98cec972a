/*
 * Shows the program options in three tabs (language, connection, settings) and writes them into
 * the settings only on OK. The language tab lists the language files a page at a time, in slots of
 * a flag and a name. Choosing a language loads its texts at once and calls changeLanguage_, while
 * the setting itself waits for OK. The connection tab ties its check boxes together and runs the
 * update check beside the window, showing a download link when a newer version exists. Each show
 * reloads the boxes from the settings and the language list from the language folders.
 */
#include "options/OptionsDialog.h"

#include "app/Beside.h"
#include "app/ButtonPanel.h"
#include "app/ClickableLabel.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "options/LanguageList.h"
#include "options/VersionCheck.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace telvan {

namespace {

constexpr int kClientWidth = 480;
constexpr int kClientHeight = 400;
constexpr int kFlagSize = 48;
// Tops of the three slot rows. Slots 0–2 sit in the left column and slots 3–5 in the right, and
// slot % 3 picks the row.
constexpr int kSlotTops[3] = {40, 94, 148};
// A name sits beside its flag, this many pixels lower.
constexpr int kLabelBelowFlag = 16;

QString pageText(const DialogContext& context, int page, int pages)
{
    // Built as page word, number, "of" word, count. If those texts were "Page " and " of ", page 2
    // of 3 would read "Page 2 of 3".
    return qs(context.text(Msg::PageWord)) + QString::number(page) + qs(context.text(Msg::PageOf)) +
           QString::number(pages);
}

} // namespace

OptionsDialog::OptionsDialog(DialogContext context, LangStrings& strings,
                             std::function<void()> changeLanguage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context), strings_(strings), changeLanguage_(std::move(changeLanguage)),
      title_(new TitlePanel(qs(context.state.SoftwareCode), this)), pages_(new QTabWidget(this))
{
    setObjectName("TFSoftOptions");
    pages_->setObjectName("PC_Options");

    // Tab pages are made without a parent; addTab below gives them to pages_.
    languagePage_ = new QWidget;
    languagePage_->setObjectName("TS_Language");
    selected_ = new QLabel(languagePage_);
    selected_->setObjectName("L_Sel_Lang");
    selected_->setGeometry(24, 10, 420, 20);
    QFont bold = selected_->font();
    bold.setBold(true);
    selected_->setFont(bold);
    for (int slot = 0; slot < 6; ++slot) {
        const bool left = slot < 3;
        const int top = kSlotTops[slot % 3];
        auto* flag = new ClickableLabel(languagePage_);
        flag->setObjectName(QString("I_L%1").arg(slot + 1));
        flag->setGeometry(left ? (slot == 1 ? 26 : 24) : 254, top, kFlagSize, kFlagSize);
        flag->setScaledContents(true);
        auto* name = new ClickableLabel(languagePage_);
        name->setObjectName(QString("L_L%1").arg(slot + 1));
        name->setGeometry(left ? 80 : 310, top + kLabelBelowFlag, 150, 20);
        // Slots are passed to LangClick counting from 1.
        flag->onClick = [this, slot] { LangClick(slot + 1); };
        name->onClick = [this, slot] { LangClick(slot + 1); };
        flags_[static_cast<std::size_t>(slot)] = flag;
        names_[static_cast<std::size_t>(slot)] = name;
    }
    pageLabel_ = new QLabel(languagePage_);
    pageLabel_->setObjectName("L_Page_Lang");
    pageLabel_->setGeometry(24, 214, 150, 24);
    previous_ = new QPushButton(languagePage_);
    previous_->setObjectName("Btn_Prev");
    previous_->setGeometry(240, 212, 100, 28);
    next_ = new QPushButton(languagePage_);
    next_->setObjectName("Btn_Next");
    next_->setGeometry(350, 212, 100, 28);
    connect(previous_, &QPushButton::clicked, this, [this] { turnLanguagePage(false); });
    connect(next_, &QPushButton::clicked, this, [this] { turnLanguagePage(true); });

    connectionPage_ = new QWidget;
    connectionPage_->setObjectName("TS_Con_Options");
    enableInternet_ = new QCheckBox(connectionPage_);
    enableInternet_->setObjectName("CB_En_Con");
    enableInternet_->setGeometry(24, 20, 420, 24);
    checkAtStart_ = new QCheckBox(connectionPage_);
    checkAtStart_->setObjectName("CB_Update");
    checkAtStart_->setGeometry(48, 50, 396, 24);
    checkNow_ = new QPushButton(connectionPage_);
    checkNow_->setObjectName("Btn_Check_Update");
    checkNow_->setGeometry(48, 90, 200, 28);
    checkResult_ = new QLabel(connectionPage_);
    checkResult_->setObjectName("LL_Check_Update");
    checkResult_->setGeometry(48, 128, 396, 24);
    // Toggling either box recomputes which of the dependent controls are enabled.
    for (QCheckBox* box : {enableInternet_, checkAtStart_})
        connect(box, &QCheckBox::toggled, this, [this] { enableVersionCheckBoxes(); });
    connect(checkNow_, &QPushButton::clicked, this, [this] { checkVersionNow(); });
    connect(checkResult_, &QLabel::linkActivated, this,
            [this] { context_.services.urlOpener.open(downloadPageUrl()); });

    settingsPage_ = new QWidget;
    settingsPage_->setObjectName("TS_Soft_Settings");
    jumpTable_ = new QCheckBox(settingsPage_);
    jumpTable_->setObjectName("CB_Soft_Set_Jump_Table");
    jumpTable_->setGeometry(24, 20, 430, 24);
    autoSize_ = new QCheckBox(settingsPage_);
    autoSize_->setObjectName("CB_DoubleClick_Auto_Size");
    autoSize_->setGeometry(24, 50, 430, 24);

    pages_->addTab(languagePage_, QString());
    pages_->addTab(connectionPage_, QString());
    pages_->addTab(settingsPage_, QString());

    const OkCancelPanel buttons = makeOkCancelPanel(this, [this] { Btn_OKClick(); });
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    stackDialogParts(this, title_, pages_, buttons.panel);
    setFixedSize(kClientWidth, kClientHeight);
    // Sets every text once all the widgets exist.
    retranslate();
}

void OptionsDialog::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::OptionsTitle));
    title_->descriptionLabel()->setText(text(Msg::OptionsDescription));
    pages_->setTabText(0, text(Msg::LanguagePage));
    pages_->setTabText(1, text(Msg::ConnectionPage));
    pages_->setTabText(2, text(Msg::SettingsPage));
    selected_->setText(text(Msg::SelectedLanguage));
    // Shows page 1 of 1 until showLanguagePage writes the real page.
    pageLabel_->setText(text(Msg::PageWord) + "1" + text(Msg::PageOf) + "1");
    previous_->setText(text(Msg::PreviousPage));
    next_->setText(text(Msg::NextPage));
    enableInternet_->setText(text(Msg::EnableInternet));
    checkAtStart_->setText(text(Msg::CheckUpdateAtStart));
    checkNow_->setText(text(Msg::CheckUpdateNow));
    ok_->setText(text(Msg::OptionsOk));
    cancel_->setText(text(Msg::OptionsCancel));
    jumpTable_->setText(text(Msg::JumpFieldTables));
    autoSize_->setText(text(Msg::DoubleClickAutoSize));
}

void OptionsDialog::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void OptionsDialog::FormShow()
{
    // The language in use starts from the settings on each show, so a choice that was cancelled is
    // not kept.
    languageInUse_ = context_.state.settings.LanguageName;
    listLanguages();
    // Runs before the boxes are set. setChecked below fires toggled whenever it changes a box,
    // which runs this again with the new states.
    enableVersionCheckBoxes();
    checkResult_->hide();
    // The dialog always opens on the language tab, with the last update result hidden.
    pages_->setCurrentWidget(languagePage_);
    const Settings& settings = context_.state.settings;
    enableInternet_->setChecked(settings.EnableInternet);
    checkAtStart_->setChecked(settings.EnableUpdate);
    jumpTable_->setChecked(settings.JumpFieldTables);
    autoSize_->setChecked(settings.DoubleClickAutoSize);
}

void OptionsDialog::listLanguages()
{
    languages_ = listLanguageFiles(context_.state.languageFolders());
    // A fresh list starts on page 1.
    showPage_ = 1;
    showLanguagePage(1);
}

void OptionsDialog::showSelectionAndPage()
{
    selected_->setText(qs(context_.text(Msg::SelectedLanguage) + languageInUse_));
    pageLabel_->setText(
        pageText(context_, showPage_, languagePageCount(static_cast<int>(languages_.size()))));
}

void OptionsDialog::showLanguagePage(int page)
{
    const int count = static_cast<int>(languages_.size());
    const int pages = languagePageCount(count);
    showPage_ = page;
    showSelectionAndPage();
    // Previous is hidden on the first page and next on the last.
    previous_->setVisible(page != 1);
    next_->setVisible(page != pages);
    // How many slots this page fills: with 6 per page and 14 languages, page 3 fills min(6, 14 −
    // 12) = 2.
    const int onPage = std::min(kLanguagesPerPage, count - kLanguagesPerPage * (page - 1));
    for (int slot = 0; slot < kLanguagesPerPage; ++slot) {
        ClickableLabel* flag = flags_[static_cast<std::size_t>(slot)];
        ClickableLabel* name = names_[static_cast<std::size_t>(slot)];
        const bool shown = slot < onPage;
        name->setVisible(shown);
        // Every flag starts hidden and is shown only once its picture has loaded. Unused slots
        // hide their name too.
        flag->setVisible(false);
        if (!shown)
            continue;
        const std::string language = languageNameOf(
            languages_[static_cast<std::size_t>(kLanguagesPerPage * (page - 1) + slot)]);
        name->setText(qs(language));
        const std::filesystem::path picture =
            languageFlag(context_.state.languageFolders(), language);
        // A flag that is missing or no readable picture is hidden; the name stays.
        QPixmap pixmap;
        if (!picture.empty() && pixmap.load(qpath(picture))) {
            flag->setPixmap(pixmap);
            flag->setVisible(true);
        }
    }
}

void OptionsDialog::turnLanguagePage(bool next)
{
    const int pages = languagePageCount(static_cast<int>(languages_.size()));
    // Next moves only while a later page exists, and previous only above page 1. At either end the
    // same page is drawn again.
    if (next && pages >= showPage_ + 1)
        ++showPage_;
    else if (!next && showPage_ >= 2)
        --showPage_;
    showLanguagePage(showPage_);
}

void OptionsDialog::LangClick(int slot)
{
    // Slot counts from 1: with 6 per page, slot 3 on page 2 is index 8. A slot past the end of the
    // list does nothing.
    const int index = kLanguagesPerPage * (showPage_ - 1) + slot - 1;
    if (index < 0 || index >= static_cast<int>(languages_.size()))
        return;
    const std::string name = languageNameOf(languages_[static_cast<std::size_t>(index)]);
    // The user confirms the change from the current language to the chosen one; answering no
    // leaves everything as it was.
    if (!context_.services.boxes.question(context_.text(Msg::ChangeLanguageFrom) + languageInUse_ +
                                          context_.text(Msg::ChangeLanguageTo) + name +
                                          context_.text(Msg::ChangeLanguageEnd)))
        return;
    languageInUse_ = name;
    // The setting itself changes only with OK.
    std::string& languageName = context_.state.settings.LanguageName;
    // The name is in the settings only while LoadLanguage runs and is put back right after, so
    // Cancel leaves the old setting. languageInUse_ carries the choice to OK.
    const std::string previous = languageName;
    languageName = name;
    LoadLanguage(strings_, context_.state.languageFolders(), languageName,
                 context_.state.LanguageVersion);
    languageName = previous;
    // changeLanguage_ runs after the texts are loaded. showSelectionAndPage then writes the
    // selection and page labels in the new language.
    if (changeLanguage_)
        changeLanguage_();
    showSelectionAndPage();
}

void OptionsDialog::enableVersionCheckBoxes()
{
    // Check at start needs the internet enabled; check now needs check at start both enabled and
    // ticked.
    checkAtStart_->setEnabled(enableInternet_->isChecked());
    checkNow_->setEnabled(checkAtStart_->isEnabled() && checkAtStart_->isChecked());
}

void OptionsDialog::Btn_OKClick()
{
    Settings& settings = context_.state.settings;
    // Every option goes back into the settings here. Cancel never reaches this point, so with
    // Cancel the settings keep their old values.
    settings.LanguageName = languageInUse_;
    settings.EnableInternet = enableInternet_->isChecked();
    settings.EnableUpdate = checkAtStart_->isChecked();
    settings.JumpFieldTables = jumpTable_->isChecked();
    settings.DoubleClickAutoSize = autoSize_->isChecked();
    accept();
}

void OptionsDialog::checkVersionNow()
{
    // The server may take its time: the windows work meanwhile, and a second press waits.
    if (versionCheck_.joinable())
        versionCheck_.join();
    // The button is disabled until the result comes back, then enabled again whatever the result
    // is.
    checkNow_->setEnabled(false);
    // Check_Version runs beside the window with the http service, and the second function gets its
    // bool.
    versionCheck_ = runBeside<bool>(
        this, [this] { return Check_Version(context_.services.http); },
        [this](bool newer) {
            checkNow_->setEnabled(true);
            if (newer) {
                // A newer version shows a rich-text link to the download page with a pointing
                // cursor. Otherwise the label shows plain text with the normal cursor.
                checkResult_->setTextFormat(Qt::RichText);
                checkResult_->setText(
                    linkHtml(qs(downloadPageUrl()), qs(context_.text(Msg::NewVersionAvailable))));
                checkResult_->setCursor(Qt::PointingHandCursor);
            } else {
                checkResult_->setTextFormat(Qt::PlainText);
                checkResult_->setText(qs(context_.text(Msg::NoUpdateAvailable)));
                checkResult_->unsetCursor();
            }
            checkResult_->show();
        });
}

} // namespace telvan
