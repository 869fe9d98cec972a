#pragma once
// The bottom panel of the editors and the options dialog: OK and Cancel at the right.
class QPushButton;
class QWidget;

namespace telvan {

struct OkCancelPanel
{
    QWidget* panel;
    QPushButton* ok;     // objectName Btn_OK
    QPushButton* cancel; // objectName Btn_Cancel
};

// A 40-pixel panel with two 110 x 28 buttons that Enter never presses by itself.
OkCancelPanel makeOkCancelPanel(QWidget* parent);

} // namespace telvan
