#pragma once
// The options dialog: the language pages, the internet connection and the table settings.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace telvan {

class ClickableLabel;
class TitlePanel;

class OptionsDialog : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    // `strings` is the table a chosen language is loaded into; `changeLanguage` re-texts every
    // window afterwards.
    OptionsDialog(DialogContext context, LangStrings& strings, std::function<void()> changeLanguage,
                  QWidget* parent);

    void retranslate() override;
    void FormShow();
    void listLanguages();
    void showLanguagePage(int page);
    void turnLanguagePage(bool next);
    // The click on slot `slot` (1 to 6), its picture or its name alike.
    void LangClick(int slot);
    void enableVersionCheckBoxes();
    void Btn_OKClick();
    void checkVersionNow();

    const std::vector<std::string>& SL_Languages() const { return languages_; }
    int Show_Page() const { return showPage_; }
    const std::string& Language_In_Use() const { return languageInUse_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelectionAndPage();

    DialogContext context_;
    LangStrings& strings_;
    std::function<void()> changeLanguage_;
    TitlePanel* title_;
    QTabWidget* pages_;
    QWidget* languagePage_;
    QWidget* connectionPage_;
    QWidget* settingsPage_;
    QLabel* selected_;
    std::array<ClickableLabel*, 6> flags_{};
    std::array<ClickableLabel*, 6> names_{};
    QLabel* pageLabel_;
    QPushButton* previous_;
    QPushButton* next_;
    QCheckBox* enableInternet_;
    QCheckBox* checkAtStart_;
    QPushButton* checkNow_;
    QLabel* checkResult_;
    QCheckBox* jumpTable_;
    QCheckBox* autoSize_;
    QPushButton* ok_;
    QPushButton* cancel_;

    std::vector<std::string> languages_;
    int showPage_ = 1;
    std::string languageInUse_;
    // The version check, beside the event loop; last, so that it is joined first.
    std::jthread versionCheck_;
};

} // namespace telvan
