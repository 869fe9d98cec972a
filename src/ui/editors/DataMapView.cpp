/*
 * Draws the data area as a grid of byte cells coloured by the rules that cover them, and answers
 * hovering, clicking and picture saving from that same grid. setRules rebuilds per-byte and
 * per-bit owner lists, which paintEvent, toolTipFor, rowsAt and mousePressEvent all read.
 * setValues and setHighlightedRow only store their state and schedule a repaint. cellRect and
 * byteAt map in opposite directions over the same margins and cell size. The legend's height feeds
 * sizeHint, so setRules raises the minimum size as rules are added; the legend itself is cached as
 * an image keyed by its rows and names.
 */
#include "editors/DataMapView.h"

#include "app/UiText.h"
#include "files/DeviceLimits.h"
#include "lang/Problem.h"

#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>

namespace telvan {

namespace {
// Rounded up so that a part-filled last line is still drawn: 1,500 bytes at 50 a line give 30
// lines, and 1,501 would give 31.
constexpr int kLines =
    (kDataAreaBytes + DataMapView::kBytesPerLine - 1) / DataMapView::kBytesPerLine;
const QColor kUnused(0xFA, 0xFA, 0xF6);
const QColor kGridLine(0xC8, 0xC8, 0xC0);
// Also the colour of the overflow arrow and its text under the grid.
const QColor kOverlap(0xD0, 0x10, 0x10);
} // namespace

// One owner list per byte and eight per byte for bits, so later code can index them directly by
// byte and by byte * 8 + bit.
DataMapView::DataMapView(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings), byteRows_(kDataAreaBytes), bitRows_(kDataAreaBytes * 8)
{
    setObjectName("DataMap");
    setMouseTracking(true);
    // paintEvent fills its whole rectangle with the window colour first, so Qt need not clear the
    // background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keeps the grid and legend from being squeezed; setRules keeps this in step as the legend
    // grows.
    setMinimumSize(sizeHint());
}

namespace {

// Sets how many legend items fit on a line: 50 cells of 15 px make 750 px, and 750 / 164 gives 4
// items a line.
constexpr int kLegendItemWidth = 164;
constexpr int kLegendLineHeight = 16;
constexpr int kLegendGap = 10;

} // namespace

QSize DataMapView::sizeHint() const
{
    // The grid's width plus a margin on each side; the height runs to the legend's bottom plus 4
    // px.
    return {2 * kMargin + kBytesPerLine * kCellWidth, legendTop() + legendHeight() + 4};
}

int DataMapView::legendTop() const
{
    // When some rule runs past the area, one text line is reserved between the grid and the
    // legend; paintEvent draws overflowText there.
    const int overflowLine = overflowText().isEmpty() ? 0 : kLegendLineHeight;
    return kMargin / 2 + kLines * kCellHeight + kLegendGap + overflowLine;
}

QString DataMapView::overflowText() const
{
    QStringList rows;
    // One entry per rule with overflow bits, rounded up to whole bytes: 9 bits past the end are
    // reported as 2 bytes.
    for (const RuleSpan& span : spans_)
        if (span.overflowBits > 0)
            rows << qs(withValues(
                strings_[Msg::MapOverflowItem],
                {std::to_string(span.row), std::to_string((span.overflowBits + 7) / 8)}));
    if (rows.isEmpty())
        return {};
    // The message also names the last valid byte index, kDataAreaBytes - 1.
    return qs(withValues(strings_[Msg::MapOverflow],
                         {std::to_string(kDataAreaBytes - 1), toStd(rows.join(", "))}));
}

int DataMapView::legendHeight() const
{
    // The same per-line count that paintLegend uses. The two fixed entries plus one per rule are
    // rounded up to whole lines: at 4 a line, 6 rules make 8 items, 2 lines, 32 px.
    const int perLine = (kBytesPerLine * kCellWidth) / kLegendItemWidth;
    const int items = 2 + static_cast<int>(spans_.size());
    return ((items + perLine - 1) / perLine) * kLegendLineHeight;
}

void DataMapView::paintLegend(QPainter& target, int top) const
{
    // Drawn once for a set of rows and names: an edit that only moves a rule keeps it.
    std::vector<std::pair<int, QString>> key;
    key.reserve(spans_.size());
    for (const RuleSpan& span : spans_) {
        const auto name = names_.find(span.row);
        key.emplace_back(span.row, name == names_.end() ? QString() : name->second);
    }
    const QSize size(2 * kMargin + kBytesPerLine * kCellWidth, legendHeight());
    // The key holds only rows and names, because a swatch's colour follows from its row. A size
    // change also forces a redraw, since legendHeight grows with the number of rules.
    if (key != legendKey_ || legendImage_.size() != size) {
        legendKey_ = std::move(key);
        legendImage_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // Filled with the window colour so that the cached image matches the background paintEvent
        // lays under it.
        legendImage_.fill(palette().window().color());
        QPainter painter(&legendImage_);
        // Takes the smaller font paintEvent set on the target, so the cached text matches the
        // grid's labels.
        painter.setFont(target.font());
        const int perLine = (kBytesPerLine * kCellWidth) / kLegendItemWidth;
        int item = 0;
        const auto entry = [&](const QBrush& swatch, const QString& text) {
            const QRect place(kMargin + (item % perLine) * kLegendItemWidth,
                              (item / perLine) * kLegendLineHeight, kLegendItemWidth,
                              kLegendLineHeight);
            const QRect box(place.left(), place.top() + 2, kCellWidth, kLegendLineHeight - 4);
            // The unused colour goes under first, so a hatched swatch shows its pattern over the
            // light cell colour, as the grid does.
            painter.fillRect(box, kUnused);
            painter.fillRect(box, swatch);
            painter.setPen(kGridLine);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(palette().text().color());
            const QRect label = place.adjusted(kCellWidth + 4, 0, -6, 0);
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, label.width()));
            ++item;
        };
        entry(QBrush(kUnused), qs(strings_[Msg::LegendUnused]));
        entry(QBrush(kOverlap, Qt::DiagCrossPattern), qs(strings_[Msg::LegendOverlap]));
        // Reads legendKey_, not key, because key was moved into it above.
        for (const auto& [row, name] : legendKey_)
            entry(QBrush(rowColour(row)), qs(strings_[Msg::RowWord]) + QString::number(row) +
                                              (name.isEmpty() ? QString() : ": " + name));
    }
    target.drawImage(0, top, legendImage_);
}

void DataMapView::setRules(std::vector<RuleSpan> spans, std::map<int, QString> descriptions,
                           std::map<int, QString> names)
{
    names_ = std::move(names);
    spans_ = std::move(spans);
    descriptions_ = std::move(descriptions);
    // The owner lists are emptied and rebuilt on every call, so a rule that was dropped leaves no
    // colour behind.
    for (auto& rows : byteRows_)
        rows.clear();
    for (auto& rows : bitRows_)
        rows.clear();
    for (const RuleSpan& span : spans_) {
        // A 16-bit rule starting at bit 8 adds its row to bits 8 to 23, and to bytes 1 and 2 in
        // the loop below (firstByte to lastByte, inclusive).
        for (int bit = span.firstBit; bit < span.firstBit + span.bitCount; ++bit)
            bitRows_[static_cast<std::size_t>(bit)].push_back(span.row);
        for (int byte = span.firstByte(); byte <= span.lastByte(); ++byte)
            byteRows_[static_cast<std::size_t>(byte)].push_back(span.row);
    }
    // The legend grows with the rules.
    if (minimumSize() != sizeHint()) {
        // updateGeometry lets the parent layout pick up the new hint.
        setMinimumSize(sizeHint());
        updateGeometry();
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
    // Repaints only on a real change, so repeated calls with the same row cost nothing.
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
    // The sign checks below are needed because integer division truncates toward zero: a point a
    // few pixels left of the margin would otherwise give column 0.
    const int column = (point.x() - kMargin) / kCellWidth;
    const int line = (point.y() - kMargin / 2) / kCellHeight;
    if (point.x() < kMargin || point.y() < kMargin / 2 || column >= kBytesPerLine || line >= kLines)
        return -1;
    const int byte = line * kBytesPerLine + column;
    // The last line may be part-filled; a point past the area's end there gives -1.
    return byte < kDataAreaBytes ? byte : -1;
}

std::vector<int> DataMapView::rowsAt(int byte) const
{
    // This check lets byteAt's -1 be passed straight in, giving no rows.
    if (byte < 0 || byte >= kDataAreaBytes)
        return {};
    return byteRows_[static_cast<std::size_t>(byte)];
}

QColor DataMapView::rowColour(int row)
{
    // The hue depends only on the row, so the grid, the legend and any repaint agree on a rule's
    // colour.
    return QColor::fromHsv(ruleHue(row), kRuleSaturation, kRuleValue);
}

QString DataMapView::toolTipFor(int byte) const
{
    QString text = qs(strings_[Msg::ByteWord]) + QString::number(byte);
    // A value appears only where the probe filled that byte, for example " = 0x0A (10)".
    if (values_ && values_->filled.test(static_cast<std::size_t>(byte))) {
        const std::uint8_t value = values_->values[static_cast<std::size_t>(byte)];
        text += " = 0x" + QString("%1").arg(value, 2, 16, QChar('0')).toUpper() + " (" +
                QString::number(value) + ")";
    }
    const std::vector<int> rows = rowsAt(byte);
    if (rows.empty())
        return text + qs(strings_[Msg::ByteUnused]);
    for (int row : rows) {
        text += "\n";
        // A bit rule that takes part of the byte names its bits.
        int first = 8, last = -1;
        // Finds the lowest and highest bit this row owns in the byte. The bit range is added only
        // when the row covers part of the byte: bits 2 to 5 give "bits 2–5: ".
        for (int bit = 0; bit < 8; ++bit) {
            const std::vector<int>& owners = bitRows_[static_cast<std::size_t>(byte * 8 + bit)];
            if (std::find(owners.begin(), owners.end(), row) != owners.end()) {
                first = std::min(first, bit);
                last = std::max(last, bit);
            }
        }
        if (last >= 0 && (first > 0 || last < 7))
            text += qs(strings_[Msg::BitsWord]) + QString::number(first) +
                    (first == last ? QString() : "\u2013" + QString::number(last)) + ": ";
        text += qs(strings_[Msg::RowWord]) + QString::number(row);
        if (const auto found = descriptions_.find(row); found != descriptions_.end())
            text += ": " + found->second;
    }
    return text;
}

namespace {

// A border two pixels wide inside a cell, as two one-pixel rectangles: the raster engine draws
// those on its fast path, where a wider pen goes through the general stroker.
void appendTwoPixelBorder(QList<QRect>& borders, const QRect& cell)
{
    // The outer rectangle is shrunk by one pixel so that a one-pixel pen stays inside the cell;
    // the second rectangle sits one pixel further in.
    borders.append(cell.adjusted(0, 0, -1, -1));
    borders.append(cell.adjusted(1, 1, -2, -2));
}

} // namespace

void DataMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().text().color());
    QFont small = font();
    // The labels use 80 % of the widget font, never below 6 points.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    // Each line is labelled with the offset of its first byte (0, 50, 100 …), and every tenth
    // column with "+10", "+20" and so on.
    for (int line = 0; line < kLines; ++line)
        painter.drawText(QRect(0, kMargin / 2 + line * kCellHeight, kMargin - 4, kCellHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(line * kBytesPerLine));
    for (int column = 0; column < kBytesPerLine; column += 10)
        painter.drawText(QRect(kMargin + column * kCellWidth, 0, 4 * kCellWidth, kMargin / 2),
                         Qt::AlignLeft | Qt::AlignVCenter, "+" + QString::number(column));

    // Fills first, then each kind of border in one call: fifteen hundred pen changes cost more
    // than the drawing itself.
    QList<QRect> gridBorders;
    QList<QRect> overlapBorders;
    QList<QRect> pickedBorders;
    // Remembers the hatched bytes so that their values later get a light patch.
    std::vector<bool> overlapping(kDataAreaBytes);
    gridBorders.reserve(kDataAreaBytes);
    for (int byte = 0; byte < kDataAreaBytes; ++byte) {
        const QRect cell = cellRect(byte);
        const std::vector<int>& rows = byteRows_[static_cast<std::size_t>(byte)];
        bool overlap = false;
        // Eight slices, one a bit, drawn as runs of one owner: a register's byte is one run.
        const auto ownerOf = [&](int bit) {
            const std::vector<int>& owners = bitRows_[static_cast<std::size_t>(byte * 8 + bit)];
            // A byte counts as overlapping only when one bit has two owners. Two rules on
            // different bits of the same byte each colour their own slices.
            overlap = overlap || owners.size() > 1;
            // 0 stands for no owner; a shared bit takes the colour of its first owner.
            return owners.empty() ? 0 : owners.front();
        };
        for (int bit = 0; bit < 8;) {
            const int owner = ownerOf(bit);
            int end = bit + 1;
            while (end < 8 && ownerOf(end) == owner)
                ++end;
            // Slice edges come from integer division: in a 15 px cell, the bits start at 0, 1, 3,
            // 5, 7, 9, 11 and 13 px, and the last ends at 15.
            const int left = cell.left() + bit * cell.width() / 8;
            const int right = cell.left() + end * cell.width() / 8;
            painter.fillRect(QRect(left, cell.top(), right - left, cell.height()),
                             owner == 0 ? kUnused : rowColour(owner));
            bit = end;
        }
        if (overlap) {
            // Hatching is laid over the slices, inset by one pixel, so both remain visible.
            painter.fillRect(cell.adjusted(1, 1, -1, -1), QBrush(kOverlap, Qt::DiagCrossPattern));
            appendTwoPixelBorder(overlapBorders, cell);
            overlapping[static_cast<std::size_t>(byte)] = true;
        }
        // A byte of the picked row gets a two-pixel black frame instead of its grey grid line; 0
        // means no row is picked.
        const bool picked =
            highlighted_ > 0 && std::find(rows.begin(), rows.end(), highlighted_) != rows.end();
        if (picked)
            appendTwoPixelBorder(pickedBorders, cell);
        else
            gridBorders.append(cell.adjusted(0, 0, -1, -1));
    }
    painter.setPen(QPen(kOverlap, 1));
    painter.drawRects(overlapBorders);
    painter.setPen(QPen(kGridLine, 1));
    painter.drawRects(gridBorders);
    // Picked frames are drawn last, so their black lies over any red overlap frame on the same
    // cell.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRects(pickedBorders);
    if (values_) {
        painter.setPen(Qt::black);
        for (int byte = 0; byte < kDataAreaBytes; ++byte) {
            if (!values_->filled.test(static_cast<std::size_t>(byte)))
                continue;
            const QRect cell = cellRect(byte);
            const QString hex =
                QString("%1")
                    .arg(values_->values[static_cast<std::size_t>(byte)], 2, 16, QChar('0'))
                    .toUpper();
            // Over hatching, on a light patch of its own, so that the value stays readable.
            if (overlapping[static_cast<std::size_t>(byte)]) {
                const QRect text = painter.fontMetrics().boundingRect(cell, Qt::AlignCenter, hex);
                // A half-transparent white patch, 2 px shorter than the text box at the top and
                // bottom.
                painter.fillRect(text.adjusted(-1, 2, 1, -2), QColor(255, 255, 255, 200));
            }
            painter.drawText(cell, Qt::AlignCenter, hex);
        }
    }
    if (const QString overflow = overflowText(); !overflow.isEmpty()) {
        // A red arrow after the last byte, and the rows it stands for under the grid.
        const QRect last = cellRect(kDataAreaBytes - 1);
        // The arrow's tip is 10 px right of the last cell, level with its centre, and points
        // right.
        const QPointF tip(last.right() + 10, last.center().y());
        const QPointF arrow[] = {{tip.x() - 7, tip.y() - 6}, tip, {tip.x() - 7, tip.y() + 6}};
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(kOverlap);
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(arrow, 3);
        // Antialiasing is used only for the arrow; it is turned off again before the text.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(kOverlap);
        // 4 px under the last cell, inside the line legendTop reserved for it.
        const QRect line(kMargin, last.bottom() + 4, kBytesPerLine * kCellWidth, kLegendLineHeight);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(overflow, Qt::ElideRight, line.width()));
    }
    paintLegend(painter, legendTop());
}

void DataMapView::mousePressEvent(QMouseEvent* event)
{
    // byteAt's -1 gives no rows, so a click outside the grid calls nothing; an unset onRowClicked
    // is skipped.
    const std::vector<int> rows = rowsAt(byteAt(event->position().toPoint()));
    if (!rows.empty() && onRowClicked)
        onRowClicked(rows.front());
    QWidget::mousePressEvent(event);
}

bool DataMapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Returns true in both cases, so the base class shows no tool tip of its own; off the
        // grid, any open tip is hidden.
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

bool DataMapView::savePicture(const QString& path, const QString& title)
{
    // The picture is the map, not the screen: no picked row, a title above.
    const int picked = highlighted_;
    highlighted_ = 0;
    // Grabs the sizeHint area, so the picture holds the whole grid and legend whatever size the
    // widget has on screen. The picked row is restored and a repaint scheduled at once, so the
    // screen gets its frame back.
    const QPixmap map = grab(QRect(QPoint(0, 0), sizeHint()));
    highlighted_ = picked;
    update();
    // The 28 px band for the title exists only when a title is given.
    const int titleHeight = title.isEmpty() ? 0 : 28;
    QImage image(map.width(), map.height() + titleHeight, QImage::Format_RGB32);
    image.fill(palette().window().color());
    QPainter painter(&image);
    if (!title.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(QRect(kMargin, 0, image.width() - kMargin, titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    painter.drawPixmap(0, titleHeight, map);
    painter.end();
    // QImage::save returns false when the file cannot be written, and that is passed on to the
    // caller.
    return image.save(path, "PNG");
}

} // namespace telvan
