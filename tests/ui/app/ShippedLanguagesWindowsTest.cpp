// Every window in every shipped language: no two controls read the same, and no button or label
// text is cut off at the window's size.
#include "app/ProgramWindows.h"
#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DmxDefaultsEditor.h"
#include "editors/InsertProfileDialog.h"
#include "editors/SaveProfileDialog.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "files/ModbusAccessNames.h"
#include "options/AboutDialog.h"
#include "options/OptionsDialog.h"
#include "project/NewConfigurationDialog.h"
#include "project/OpenConfigurationDialog.h"
#include "update/HistoryDialog.h"
#include "update/UpdateDialog.h"

#include "ProgramFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <map>

namespace telvan {
namespace {

namespace fs = std::filesystem;

// Points into the source tree's data/LANGUAGE folder, so the check covers the language files as
// they are kept with the sources.
const fs::path kShipped = fs::path(TELVAN_SOURCE_DIR) / "data" / "LANGUAGE";

class ShippedLanguagesWindowsTest : public test::ProgramFixture,
                                    public ::testing::WithParamInterface<const char*>
{
protected:
    // Copies every shipped language file into appDir before start() reads that folder, overwriting
    // any copy already there. Opening project P gives the project windows data; the parameter then
    // names the language to load and apply.
    void SetUp() override
    {
        fs::create_directories(appDir / "LANGUAGE");
        for (const fs::directory_entry& entry : fs::directory_iterator(kShipped))
            fs::copy_file(entry.path(), appDir / "LANGUAGE" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        start();
        openProject("P");
        std::string name = GetParam();
        LoadLanguage(main().strings(), state().languageFolders(), name, state().LanguageVersion);
        main().applyLanguage();
    }

    std::vector<std::pair<const char*, QWidget*>> windowsToCheck()
    {
        return {{"main window", &main()},
                {"communication", &windows->communicationEditor()},
                {"DMX defaults", &windows->dmxDefaultsEditor()},
                {"access table", &windows->accessTableEditor()},
                {"update", &windows->updateDialog()},
                {"options", &windows->optionsDialog()},
                {"about", &windows->aboutDialog()},
                {"new configuration", &windows->newConfigurationDialog()},
                {"open configuration", &windows->openConfigurationDialog()},
                {"history", &windows->historyDialog()}};
    }
};

// The width a button needs for its text (and its icon), as the style lays it out.
int neededWidth(const QPushButton& button)
{
    // Measures a button the way the style does: the text's size with mnemonic ampersands not
    // drawn, plus the icon's width and a 4 px gap when there is an icon, then grown by the style's
    // CT_PushButton margins.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QSize contents = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull())
        contents.rwidth() += button.iconSize().width() + 4;
    return button.style()
        ->sizeFromContents(QStyle::CT_PushButton, &option, contents, &button)
        .width();
}

TEST_P(ShippedLanguagesWindowsTest, NoTwoControlsReadTheSameAndNoTextIsCut)
{
    std::vector<std::pair<const char*, QWidget*>> checked = windowsToCheck();
    // Last, the access table's profile dialogs (one rule in the table to save).
    checked.emplace_back("insert profile", nullptr);
    checked.emplace_back("save profile", nullptr);
    for (auto [name, window] : checked) {
        if (!window) {
            AccessTableEditor& access = windows->accessTableEditor();
            // Slave ID 1 in the Read table's first row gives the table a rule to save before the
            // profile dialogs are opened.
            access.readGrid().gridModel().setCell(
                accessColumnOf(AccessTableKind::Read, access::kSlaveId), 1, "1");
            access.readGrid().setCurrentCell(2, 1);
            window = std::string_view(name) == "insert profile"
                         ? static_cast<QWidget*>(access.openInsertProfile())
                         : static_cast<QWidget*>(access.openSaveProfile());
            ASSERT_NE(window, nullptr) << name;
        }
        window->show();
        // Lets the shown window finish its layout before any width is measured.
        QApplication::processEvents();
        std::map<QString, QString> seen;
        for (QAbstractButton* control : window->findChildren<QAbstractButton*>()) {
            // Ampersands and outer spaces are dropped, so "Sa&ve" and "Save" count as the same
            // text. Empty and hidden controls are skipped.
            const QString text = control->text().remove('&').trimmed();
            if (text.isEmpty() || !control->isVisibleTo(window))
                continue;
            // emplace fails for a text already seen, and where then points at the first control
            // with that text, which the message names.
            const auto [where, fresh] = seen.emplace(text, control->objectName());
            EXPECT_TRUE(fresh) << GetParam() << ", " << name << ": " << text.toStdString()
                               << " on both " << where->second.toStdString() << " and "
                               << control->objectName().toStdString();
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                // One pixel of slack between the style's measure and the laid-out width is
                // allowed.
                EXPECT_LE(neededWidth(*button), button->width() + 1)
                    << GetParam() << ", " << name << ": " << button->objectName().toStdString()
                    << " \"" << text.toStdString() << "\" needs " << neededWidth(*button)
                    << " px, has " << button->width();
            }
        }
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // Word-wrapped, rich-text and picture labels are skipped, since a one-line advance
            // width says nothing about whether they fit.
            if (!label->isVisibleTo(window) || label->wordWrap() || label->text().isEmpty() ||
                Qt::mightBeRichText(label->text()) || !label->pixmap().isNull())
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_LE(needed, label->contentsRect().width() + 1)
                << GetParam() << ", " << name << ": " << label->objectName().toStdString() << " \""
                << label->text().toStdString() << "\" needs " << needed << " px, has "
                << label->contentsRect().width();
        }
        window->hide();
    }
}

// Each name becomes one run of the suite, and GetParam() gives it to SetUp as the language to
// load.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLanguagesWindowsTest,
                         ::testing::Values("English", "Deutsch", "Francais", "Italiano",
                                           "Espanol"));

} // namespace
} // namespace telvan
