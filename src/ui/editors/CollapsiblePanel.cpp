/*
 * Builds a foldable panel: a checkable, full-width header button above a content widget, stacked
 * with no margins or spacing. The header's checked state is the only record of whether the panel
 * is open. Clicking the header or calling setExpanded shows or hides the content and turns the
 * arrow.
 */
#include "editors/CollapsiblePanel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace telvan {

namespace {
constexpr int kHeaderHeight = 26;
constexpr int kBottomMargin = 12;
} // namespace

CollapsiblePanel::CollapsiblePanel(const QString& name, QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), content_(new QWidget(this))
{
    setObjectName(name);
    header_->setObjectName(name + "_Header");
    header_->setCheckable(true);
    header_->setChecked(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setFixedHeight(kHeaderHeight);
    header_->setArrowType(Qt::DownArrow);
    header_->setStyleSheet("QToolButton { font-weight: bold; text-align: left; background: #e4e8ee;"
                           " border: 1px solid #b8c0cc; padding-left: 4px; }");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content_->setObjectName(name + "_Content");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(content_);
    // setExpanded checks the header again here, but it already matches, so Qt emits no second
    // toggled signal and the call does not loop.
    connect(header_, &QToolButton::toggled, this, [this](bool open) { setExpanded(open); });
}

void CollapsiblePanel::setCaption(const QString& caption)
{
    header_->setText(caption);
}

int CollapsiblePanel::headerHeight() const
{
    return kHeaderHeight;
}

void CollapsiblePanel::fitContentTo(const QWidget* lastControl)
{
    // geometry().bottom() is the last pixel row, hence the +1. A control at y 66 and 22 high has
    // bottom 87, so the content becomes 88 + 12 = 100 pixels.
    content_->setFixedHeight(lastControl->geometry().bottom() + 1 + kBottomMargin);
}

void CollapsiblePanel::setExpanded(bool expanded)
{
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
    // The panel's vertical size policy is fixed, so the layout takes the new size hint and a
    // folded panel shrinks to its header.
    updateGeometry();
}

bool CollapsiblePanel::isExpanded() const
{
    return header_->isChecked();
}

} // namespace telvan
