/*
 * Draws the 512 DMX channels as fixed-width columns, each with its level number, a bar or fader,
 * its channel number and a rotated mnemonic, and turns mouse drags and wheel turns into levels
 * when in fader mode. All geometry comes from the constants below and kColumnWidth, so channelAt,
 * barRect, paintEvent and dragTo share one layout. Levels set one at a time, from a drag or a
 * wheel turn, emit levelsChanged and repaint only that column; a whole array set with setLevels
 * repaints everything and emits nothing.
 */
#include "bench/DmxStrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace telvan {

namespace {

constexpr int kTop = 18;          // the level's number above the bar
constexpr int kBarHeight = 150;   // the bar or the fader's travel
constexpr int kNumberHeight = 16; // the channel number under it
constexpr int kNameHeight = 110;  // the mnemonic, turned, under the number
// 18 + 150 + 16 + 110 + 4 = 298 pixels; channelAt treats any y at or beyond this as outside every
// channel.
constexpr int kHeight = kTop + kBarHeight + kNumberHeight + kNameHeight + 4;

} // namespace

DmxStrip::DmxStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName("DmxStrip");
    setMinimumSize(sizeHint());
    setMouseTracking(false);
}

QSize DmxStrip::sizeHint() const
{
    // All 512 columns side by side, 512 × 30 = 15,360 pixels wide, so the strip is meant to be
    // scrolled rather than squeezed.
    return {kChannels * kColumnWidth, kHeight};
}

void DmxStrip::setFaders(bool faders)
{
    faders_ = faders;
    setCursor(faders ? Qt::SizeVerCursor : Qt::ArrowCursor);
    update();
}

void DmxStrip::setChannelCount(int channels)
{
    channelCount_ = std::clamp(channels, 0, kChannels);
    update();
}

void DmxStrip::setMnemonics(std::vector<QString> mnemonics)
{
    mnemonics_ = std::move(mnemonics);
    update();
}

void DmxStrip::setLevels(const std::array<std::uint8_t, kChannels>& levels)
{
    // An unchanged array skips the full repaint; no signal is emitted either way, unlike setLevel.
    if (levels == levels_)
        return;
    levels_ = levels;
    update();
}

void DmxStrip::setLevel(int channel, int level)
{
    if (channel < 1 || channel > kChannels)
        return;
    // Clamping lets callers pass out-of-range results, such as a drag above the bar or a wheel
    // step past 255.
    const auto value = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    if (levels_[static_cast<std::size_t>(channel - 1)] == value)
        return;
    levels_[static_cast<std::size_t>(channel - 1)] = value;
    // Repaints only this column's bar widened by 2 pixels, plus the level number above it.
    update(barRect(channel).adjusted(-2, -kTop, 2, 2));
    emit levelsChanged();
}

int DmxStrip::channelAt(QPoint point) const
{
    if (point.x() < 0 || point.y() < 0 || point.y() >= kHeight)
        return 0;
    // For example, x = 45 gives 45 / 30 + 1 = channel 2; any x from 15,360 on gives 513, reported
    // as 0.
    const int channel = point.x() / kColumnWidth + 1;
    return channel <= kChannels ? channel : 0;
}

QRect DmxStrip::barRect(int channel) const
{
    // Channel 1's bar runs from x = 6, 18 pixels wide and 150 high, leaving 6 pixels of margin on
    // each side of the column.
    return {(channel - 1) * kColumnWidth + 6, kTop, kColumnWidth - 12, kBarHeight};
}

QString DmxStrip::toolTipFor(int channel) const
{
    // Channel 0, what channelAt returns off the strip, yields an empty text, which makes event
    // hide the tool tip.
    if (channel < 1)
        return {};
    const auto index = static_cast<std::size_t>(channel - 1);
    const QString name = index < mnemonics_.size() ? mnemonics_[index] : QString();
    return QString::number(channel) + (name.isEmpty() ? QString() : ": " + name) + " = " +
           QString::number(levels_[index]);
}

void DmxStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().base());
    // Only the columns the exposed rectangle touches are drawn, which keeps the small repaints
    // from setLevel cheap.
    const int first = std::max(1, exposed.left() / kColumnWidth + 1);
    const int last = std::min(kChannels, exposed.right() / kColumnWidth + 1);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    painter.setFont(small);
    const QColor fill = faders_ ? QColor(0x3A, 0x7B, 0xD5) : QColor(0xE0, 0x9A, 0x1E);
    for (int channel = first; channel <= last; ++channel) {
        const bool counts = channel <= channelCount_;
        const int level = levels_[static_cast<std::size_t>(channel - 1)];
        const int left = (channel - 1) * kColumnWidth;
        if (channel % 2 == 0)
            painter.fillRect(left, 0, kColumnWidth, kHeight, palette().alternateBase());
        const QRect bar = barRect(channel);
        painter.setPen(palette().mid().color());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        // Level 255 fills all 150 pixels; level 128 fills 150 × 128 / 255 = 75.
        const int height = bar.height() * level / 255;
        // Channels past the configured count are filled in the mid grey instead of the mode's
        // colour.
        painter.fillRect(bar.left() + 1, bar.bottom() - height + 1, bar.width() - 2, height,
                         counts ? fill : palette().mid().color());
        if (faders_) {
            // The fader knob is a 5-pixel band centred on the top of the fill, 3 pixels wider than
            // the bar on each side.
            const int y = bar.bottom() - height;
            painter.fillRect(bar.left() - 3, y - 2, bar.width() + 6, 5, palette().text());
        }
        painter.setPen(counts ? palette().text().color() : palette().mid().color());
        painter.drawText(QRect(left, 0, kColumnWidth, kTop), Qt::AlignCenter,
                         QString::number(level));
        painter.drawText(QRect(left, kTop + kBarHeight, kColumnWidth, kNumberHeight),
                         Qt::AlignCenter, QString::number(channel));
        const auto index = static_cast<std::size_t>(channel - 1);
        if (index < mnemonics_.size() && !mnemonics_[index].isEmpty()) {
            // save and restore keep the translation and rotation from reaching the next column.
            painter.save();
            painter.translate(left + kColumnWidth / 2 - painter.fontMetrics().height() / 2,
                              kTop + kBarHeight + kNumberHeight + 2);
            // A 90-degree turn makes the name read downward; it is elided to fit 106 pixels.
            painter.rotate(90);
            painter.drawText(QRect(0, -painter.fontMetrics().height(), kNameHeight - 4,
                                   painter.fontMetrics().height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(mnemonics_[index], Qt::ElideRight,
                                                              kNameHeight - 4));
            painter.restore();
        }
    }
}

void DmxStrip::dragTo(QPoint point)
{
    const int channel = channelAt(point);
    if (channel == 0)
        return;
    const QRect bar = barRect(channel);
    // bar.bottom() is 167, so y = 167 gives 0, y = 92 gives 75 × 255 / 150 = 127, and the bar's
    // top row gives 253; anything above is clamped to 255. A drag across columns sets whichever
    // channel is under the pointer.
    setLevel(channel, (bar.bottom() - point.y()) * 255 / bar.height());
}

void DmxStrip::mousePressEvent(QMouseEvent* event)
{
    if (faders_ && event->button() == Qt::LeftButton)
        dragTo(event->position().toPoint());
}

void DmxStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (faders_ && (event->buttons() & Qt::LeftButton))
        dragTo(event->position().toPoint());
}

void DmxStrip::wheelEvent(QWheelEvent* event)
{
    const int channel = channelAt(event->position().toPoint());
    if (!faders_ || channel == 0 || event->angleDelta().y() == 0) {
        // Off the strip, in level-bar mode or with a horizontal-only turn, the event goes on to
        // the parent, so an enclosing scroll area still scrolls.
        QWidget::wheelEvent(event);
        return;
    }
    // Each notch moves the level by 5, or by 25 with Shift; setLevel clamps the sum.
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 25 : 5;
    setLevel(channel, levels_[static_cast<std::size_t>(channel - 1)] +
                          (event->angleDelta().y() > 0 ? step : -step));
    event->accept();
}

bool DmxStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipFor(channelAt(help->pos()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Returning true stops the default tool tip handling for every tool tip event.
        return true;
    }
    return QWidget::event(event);
}

} // namespace telvan
