/*
 * Checks the Qt message boxes and the import preview dialog against a running application. Each
 * modal dialog is answered from a zero-delay QTimer: the timer fires only once the dialog's own
 * event loop runs, and it then clicks a button on QApplication::activeModalWidget().
 */
#include "app/QtMessageBoxes.h"
#include "app/ImportPreviewDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace telvan {
namespace {

// Yes and No speak the program's language even where Qt's own translations are not installed.
TEST(QtMessageBoxesTest, AQuestionAnswersInTheProgramsLanguage)
{
    LangStrings strings;
    // Loads the default texts first so that only Yes and No differ.
    LoadDefaultTexts(strings);
    strings.set(static_cast<int>(Msg::ButtonYes), "Ja");
    strings.set(static_cast<int>(Msg::ButtonNo), "Nein");
    QtMessageBoxes boxes;
    boxes.useTexts(strings);
    QStringList shown;
    // Records every button's text before clicking Yes, which ends question() with true.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(boxes.question("An diese 2 Geräte senden?"));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Ja", "Nein"}));
}

// Builds a preview of two rows whose second row has a refused Address cell; canAppend decides
// whether the Append button can be pressed.
ImportPreview twoRows(bool canAppend)
{
    return {.title = "rules.csv",
            .text = "Rows read from the file: 2",
            .headings = {"Slave ID", "Address"},
            .rowHeadings = {"Line 2", "Line 3"},
            .rows = {{"1", "0"}, {"2", "-1"}},
            .marked = {{.row = 1, .column = 1, .reason = "Address must be between 0 and 65535"}},
            .replaceLabel = "Replace",
            .appendLabel = "Append",
            .cancelLabel = "Cancel",
            .canReplace = true,
            .canAppend = canAppend};
}

// The preview holds the rows under their headings, the refused cell marked with its reason, and
// answers with the button pressed; a choice it does not offer cannot be pressed.
TEST(QtMessageBoxesTest, TheImportPreviewShowsTheRowsAndAnswersWithTheButtonPressed)
{
    ImportPreviewDialog dialog(twoRows(false), nullptr);
    QTableWidget& grid = dialog.grid();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Address");
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "Line 3");
    EXPECT_EQ(grid.item(1, 1)->text(), "-1");
    EXPECT_EQ(grid.item(1, 1)->toolTip(), "Address must be between 0 and 65535");
    // A marked cell gets a different background from an unmarked cell in the same column.
    EXPECT_NE(grid.item(1, 1)->background(), grid.item(0, 1)->background());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("Append")->isEnabled());
    // A dialog that was never answered reports Cancel.
    EXPECT_EQ(dialog.choice(), ImportChoice::Cancel);

    QtMessageBoxes boxes;
    // Each pass opens a new preview and clicks the button whose object name matches its label;
    // importPreview returns that button's choice.
    for (const auto& [button, choice] :
         {std::pair{"Append", ImportChoice::Append}, std::pair{"Replace", ImportChoice::Replace},
          std::pair{"Cancel", ImportChoice::Cancel}}) {
        QTimer::singleShot(0, [button] {
            QWidget* shown = QApplication::activeModalWidget();
            ASSERT_NE(shown, nullptr);
            shown->findChild<QPushButton*>(button)->click();
        });
        EXPECT_EQ(boxes.importPreview(twoRows(true)), choice) << button;
    }
}

} // namespace
} // namespace telvan
