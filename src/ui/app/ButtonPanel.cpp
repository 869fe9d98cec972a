/*
 * Builds the OK/Cancel strip that dialogs put at their bottom, and stacks a dialog's title, body
 * and that strip into one column. makeOkCancelPanel returns the panel and its two buttons, and its
 * panel is what stackDialogParts takes as its last part.
 */
#include "app/ButtonPanel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvan {

OkCancelPanel makeOkCancelPanel(QDialog* dialog, std::function<void()> onOk)
{
    OkCancelPanel made{new QWidget(dialog), nullptr, nullptr};
    made.panel->setObjectName("P_Button");
    made.panel->setFixedHeight(40);
    made.ok = new QPushButton(made.panel);
    made.ok->setObjectName("Btn_OK");
    made.cancel = new QPushButton(made.panel);
    made.cancel->setObjectName("Btn_Cancel");
    auto* layout = new QHBoxLayout(made.panel);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addStretch(1);
    for (QPushButton* button : {made.ok, made.cancel}) {
        button->setFixedSize(110, 28);
        // Without this, a button in a dialog could become the default, and Enter would press OK or
        // Cancel by itself.
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    QObject::connect(made.ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(made.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return made;
}

void stackDialogParts(QDialog* dialog, QWidget* title, QWidget* body, QWidget* buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(body, 1);
    layout->addWidget(buttons);
}

} // namespace telvan
