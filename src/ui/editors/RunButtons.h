#pragma once
// Start, Stop and Close of the bus tools (the probe, the simulated slaves, the scan): the same
// names, texts and sizes in each, Start wired to `start`, Stop to `stop`, Close to closing.
#include "app/UiText.h"
#include "lang/TextTable.h"

#include <QDialog>
#include <QPushButton>

namespace telvan {

template <class Dialog>
void setUpRunButtons(Dialog* dialog, const LangStrings& strings, QPushButton* start,
                     QPushButton* stop, QPushButton* close)
{
    start->setObjectName("Btn_Start");
    start->setText(qs(strings[Msg::ProbeStart]));
    stop->setObjectName("Btn_Stop");
    stop->setText(qs(strings[Msg::ProbeStop]));
    close->setObjectName("Btn_Close");
    close->setText(qs(strings[Msg::ProbeClose]));
    for (QPushButton* button : {start, stop, close}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(110);
    }
    QObject::connect(start, &QPushButton::clicked, dialog, &Dialog::start);
    QObject::connect(stop, &QPushButton::clicked, dialog, &Dialog::stop);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
}

} // namespace telvan
