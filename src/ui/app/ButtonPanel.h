#pragma once
// The bottom panel of the editors and the options dialog, and the stacking of a dialog's parts.
#include <functional>

class QDialog;
class QPushButton;
class QWidget;

namespace telvan {

struct OkCancelPanel
{
    QWidget* panel;
    QPushButton* ok;     // objectName Btn_OK
    QPushButton* cancel; // objectName Btn_Cancel
};

// A 40-pixel panel with two 110 x 28 buttons at the right that Enter never presses by itself.
// OK runs `onOk`; Cancel closes `dialog` with the Cancel result.
OkCancelPanel makeOkCancelPanel(QDialog* dialog, std::function<void()> onOk);

// Stacks the title panel, the body (which takes the spare height) and the button panel.
void stackDialogParts(QDialog* dialog, QWidget* title, QWidget* body, QWidget* buttons);

} // namespace telvan
