#include "editors/DataMapView.h"

#include "app/UiText.h"
#include "editors/DeviceLimits.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace telvan {

namespace {
constexpr int kLines =
    (kDataAreaBytes + DataMapView::kBytesPerLine - 1) / DataMapView::kBytesPerLine;
const QColor kUnused(0xFA, 0xFA, 0xF6);
const QColor kGridLine(0xC8, 0xC8, 0xC0);
const QColor kOverlap(0xD0, 0x10, 0x10);
} // namespace

DataMapView::DataMapView(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings), byteRows_(kDataAreaBytes), bitRows_(kDataAreaBytes * 8)
{
    setObjectName("DataMap");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(sizeHint());
}

QSize DataMapView::sizeHint() const
{
    return {2 * kMargin + kBytesPerLine * kCellWidth, kMargin + kLines * kCellHeight + 8};
}

void DataMapView::setRules(std::vector<RuleSpan> spans, std::map<int, QString> descriptions)
{
    spans_ = std::move(spans);
    descriptions_ = std::move(descriptions);
    for (auto& rows : byteRows_)
        rows.clear();
    for (auto& rows : bitRows_)
        rows.clear();
    for (const RuleSpan& span : spans_) {
        for (int bit = span.firstBit; bit < span.firstBit + span.bitCount; ++bit)
            bitRows_[static_cast<std::size_t>(bit)].push_back(span.row);
        for (int byte = span.firstByte(); byte <= span.lastByte(); ++byte)
            byteRows_[static_cast<std::size_t>(byte)].push_back(span.row);
    }
    update();
}

void DataMapView::setValues(std::optional<ProbedBytes> values)
{
    values_ = std::move(values);
    update();
}

void DataMapView::setHighlightedRow(int row)
{
    if (row != highlighted_) {
        highlighted_ = row;
        update();
    }
}

QRect DataMapView::cellRect(int byte) const
{
    return {kMargin + (byte % kBytesPerLine) * kCellWidth,
            kMargin / 2 + (byte / kBytesPerLine) * kCellHeight, kCellWidth, kCellHeight};
}

int DataMapView::byteAt(QPoint point) const
{
    const int column = (point.x() - kMargin) / kCellWidth;
    const int line = (point.y() - kMargin / 2) / kCellHeight;
    if (point.x() < kMargin || point.y() < kMargin / 2 || column >= kBytesPerLine || line >= kLines)
        return -1;
    const int byte = line * kBytesPerLine + column;
    return byte < kDataAreaBytes ? byte : -1;
}

std::vector<int> DataMapView::rowsAt(int byte) const
{
    if (byte < 0 || byte >= kDataAreaBytes)
        return {};
    return byteRows_[static_cast<std::size_t>(byte)];
}

QColor DataMapView::rowColour(int row)
{
    // Neighbouring rows differ clearly: the golden angle spreads the hues.
    const int hue = static_cast<int>((row * 137.508)) % 360;
    return QColor::fromHsv(hue, 110, 235);
}

QString DataMapView::toolTipFor(int byte) const
{
    QString text = qs(strings_[Msg::ByteWord]) + QString::number(byte);
    if (values_ && values_->filled.test(static_cast<std::size_t>(byte))) {
        const std::uint8_t value = values_->values[static_cast<std::size_t>(byte)];
        text += QString(" = 0x%1 (%2)").arg(value, 2, 16, QChar('0')).arg(value).toUpper();
    }
    const std::vector<int> rows = rowsAt(byte);
    if (rows.empty())
        return text + qs(strings_[Msg::ByteUnused]);
    for (int row : rows) {
        text += "\n" + qs(strings_[Msg::RowWord]) + QString::number(row);
        if (const auto found = descriptions_.find(row); found != descriptions_.end())
            text += ": " + found->second;
    }
    return text;
}

void DataMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().text().color());
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    for (int line = 0; line < kLines; ++line)
        painter.drawText(QRect(0, kMargin / 2 + line * kCellHeight, kMargin - 4, kCellHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(line * kBytesPerLine));
    for (int column = 0; column < kBytesPerLine; column += 10)
        painter.drawText(QRect(kMargin + column * kCellWidth, 0, 4 * kCellWidth, kMargin / 2),
                         Qt::AlignLeft | Qt::AlignVCenter, "+" + QString::number(column));

    for (int byte = 0; byte < kDataAreaBytes; ++byte) {
        const QRect cell = cellRect(byte);
        const std::vector<int>& rows = byteRows_[static_cast<std::size_t>(byte)];
        painter.fillRect(cell, kUnused);
        bool overlap = false;
        // Eight slices, one a bit: a register's bytes fill all eight with its colour.
        for (int bit = 0; bit < 8; ++bit) {
            const std::vector<int>& owners = bitRows_[static_cast<std::size_t>(byte * 8 + bit)];
            if (owners.empty())
                continue;
            overlap = overlap || owners.size() > 1;
            const int left = cell.left() + bit * cell.width() / 8;
            const int right = cell.left() + (bit + 1) * cell.width() / 8;
            painter.fillRect(QRect(left, cell.top(), right - left, cell.height()),
                             rowColour(owners.front()));
        }
        if (overlap) {
            painter.fillRect(cell.adjusted(1, 1, -1, -1), QBrush(kOverlap, Qt::DiagCrossPattern));
            painter.setPen(QPen(kOverlap, 2));
            painter.drawRect(cell.adjusted(1, 1, -1, -1));
        }
        const bool picked =
            highlighted_ > 0 && std::find(rows.begin(), rows.end(), highlighted_) != rows.end();
        painter.setPen(picked ? QPen(Qt::black, 2) : QPen(kGridLine, 1));
        painter.drawRect(picked ? cell.adjusted(1, 1, -1, -1) : cell.adjusted(0, 0, -1, -1));
        if (values_ && values_->filled.test(static_cast<std::size_t>(byte))) {
            painter.setPen(Qt::black);
            painter.drawText(
                cell, Qt::AlignCenter,
                QString("%1")
                    .arg(values_->values[static_cast<std::size_t>(byte)], 2, 16, QChar('0'))
                    .toUpper());
        }
    }
}

void DataMapView::mousePressEvent(QMouseEvent* event)
{
    const std::vector<int> rows = rowsAt(byteAt(event->position().toPoint()));
    if (!rows.empty() && onRowClicked)
        onRowClicked(rows.front());
    QWidget::mousePressEvent(event);
}

bool DataMapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int byte = byteAt(help->pos());
        if (byte >= 0)
            QToolTip::showText(help->globalPos(), toolTipFor(byte), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

bool DataMapView::savePicture(const QString& path)
{
    return grab().save(path, "PNG");
}

} // namespace telvan
