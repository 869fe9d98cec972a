#include "app/ButtonPanel.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace telvan {

OkCancelPanel makeOkCancelPanel(QWidget* parent)
{
    OkCancelPanel made{new QWidget(parent), nullptr, nullptr};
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
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    return made;
}

} // namespace telvan
