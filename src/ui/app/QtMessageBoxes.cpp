/*
 * Shows the program's message boxes with Qt. The error, warning, information and question boxes
 * share ask, which places the box over the active window, shows the text as plain text and moves a
 * long text under Show Details. Only question relabels its buttons with the program's own Yes and
 * No. The unsaved-changes box adds its three buttons itself and maps the clicked one back to a
 * choice, and the import preview runs its own dialog.
 */
#include "app/QtMessageBoxes.h"

#include "app/ImportPreviewDialog.h"
#include "app/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace telvan {

namespace {
QWidget* activeParent()
{
    // A modal dialog comes first, so the box sits over it and not over the window behind it; when
    // neither exists, the result is null and the box has no parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// A box taller than this many lines would run off a laptop's screen: it shows the first ones and
// the whole text under Show Details, where it scrolls.
constexpr int kMostLinesShown = 24;

// Messages are plain text: a "<" in a translation or a file name shows as typed.
QMessageBox::StandardButton ask(QMessageBox::Icon icon, const std::string& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                const LangStrings* strings = nullptr)
{
    const QString whole = qs(text);
    const QStringList lines = whole.split('\n');
    const bool cut = lines.size() > kMostLinesShown;
    QMessageBox box(icon, QApplication::applicationDisplayName(),
                    cut ? lines.mid(0, kMostLinesShown - 4).join('\n') + "\n\u2026" : whole,
                    buttons, activeParent());
    box.setTextFormat(Qt::PlainText);
    if (cut)
        box.setDetailedText(whole);
    box.setDefaultButton(defaultButton);
    // Qt's own words need Qt's translations installed; the program's texts are always there.
    if (strings) {
        // button returns null for a button the box does not have, so an OK-only box is left alone.
        if (QAbstractButton* yes = box.button(QMessageBox::Yes))
            yes->setText(qs((*strings)[Msg::ButtonYes]));
        if (QAbstractButton* no = box.button(QMessageBox::No))
            no->setText(qs((*strings)[Msg::ButtonNo]));
    }
    // For a box made only of standard buttons, exec returns the clicked button, so the cast gives
    // it back.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

void QtMessageBoxes::error(const std::string& text)
{
    ask(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageBoxes::warning(const std::string& text)
{
    ask(QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageBoxes::information(const std::string& text)
{
    ask(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageBoxes::question(const std::string& text)
{
    // No is the default, so Enter declines; only a click on Yes gives true.
    return ask(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
               strings_) == QMessageBox::Yes;
}

UnsavedChoice QtMessageBoxes::unsavedChanges(const std::string& text, const std::string& save,
                                             const std::string& discard,
                                             const std::string& keepEditing)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), qs(text),
                    QMessageBox::NoButton, activeParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton* saveButton = box.addButton(qs(save), QMessageBox::AcceptRole);
    QPushButton* discardButton = box.addButton(qs(discard), QMessageBox::DestructiveRole);
    QPushButton* keepButton = box.addButton(qs(keepEditing), QMessageBox::RejectRole);
    // Enter saves, and Escape counts as a click on keepButton.
    box.setDefaultButton(saveButton);
    box.setEscapeButton(keepButton);
    box.exec();
    // The buttons are told apart by pointer, because exec's result for added buttons is not a
    // standard button.
    if (box.clickedButton() == saveButton)
        return UnsavedChoice::Save;
    if (box.clickedButton() == discardButton)
        return UnsavedChoice::Discard;
    // Every other outcome, the keep button included, ends as KeepEditing.
    return UnsavedChoice::KeepEditing;
}

ImportChoice QtMessageBoxes::importPreview(const ImportPreview& preview)
{
    ImportPreviewDialog dialog(preview, activeParent());
    // The dialog lives on the stack, so its choice is read here, before it goes out of scope.
    dialog.exec();
    return dialog.choice();
}

} // namespace telvan
