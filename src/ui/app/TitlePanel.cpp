/*
 * Builds the white title strip of a dialog from two stacked labels, the large grey code and a bold
 * description, and gives other code labels the same look.
 */
#include "app/TitlePanel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvan {

void styleSoftwareCodeLabel(QLabel* label)
{
    QFont font = label->font();
    font.setPointSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: #808080;");
}

TitlePanel::TitlePanel(const QString& softwareCode, QWidget* parent)
    : QFrame(parent), code_(new QLabel(softwareCode, this)), description_(new QLabel(this))
{
    setObjectName("P_Title");
    setFixedHeight(kTitlePanelHeight);
    setAutoFillBackground(true);
    // The #P_Title selector keeps the white background and the border on this frame, so the labels
    // inside do not take them.
    setStyleSheet("#P_Title { background: white; border-bottom: 1px solid #c8c8c8; }");
    code_->setObjectName("L_SW_Code");
    description_->setObjectName("L_SW_Desc");
    styleSoftwareCodeLabel(code_);
    QFont bold = description_->font();
    bold.setBold(true);
    description_->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 6);
    layout->setSpacing(0);
    layout->addWidget(code_);
    layout->addWidget(description_);
}

} // namespace telvan
