#pragma once
// The converter's data area as a picture: 1,500 bytes, 50 to a line, each byte coloured by the
// rule that covers it (bit rules as eight slices a byte), overlapping bytes hatched in red.
// Hovering a byte names its rules; clicking it picks its rule; a picked row's bytes stand out.
// After a probe on the bus each byte also shows the value read, in hexadecimal. A legend under
// the grid gives each rule's colour with its row and name.
#include "analysis/DataArea.h"
#include "bus/ProbeRules.h"
#include "lang/TextTable.h"

#include <QImage>
#include <QWidget>

class QPainter;

#include <functional>
#include <map>
#include <optional>

namespace telvan {

class DataMapView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBytesPerLine = 50;
    static constexpr int kCellWidth = 15;
    static constexpr int kCellHeight = 17;
    static constexpr int kMargin = 36;

    DataMapView(const LangStrings& strings, QWidget* parent);

    // The rules to draw, for each row the words its tool tip gives ("slave 1, address ...") and
    // the name the legend gives it (its mnemonic).
    void setRules(std::vector<RuleSpan> spans, std::map<int, QString> descriptions,
                  std::map<int, QString> names = {});
    // The bytes a probe read, drawn in their cells (the filled ones only); nothing to draw none.
    void setValues(std::optional<ProbedBytes> values);
    const std::optional<ProbedBytes>& values() const { return values_; }
    // The row whose bytes stand out; 0 for none.
    void setHighlightedRow(int row);
    int highlightedRow() const { return highlighted_; }

    // The byte at a point of the widget, or -1.
    int byteAt(QPoint point) const;
    // The rows that cover `byte`, in row order.
    std::vector<int> rowsAt(int byte) const;
    QString toolTipFor(int byte) const;
    // The line under the grid that names the rules asking for bytes past the area; empty when
    // none does.
    QString overflowText() const;
    // Writes the picture as PNG, under `title`, with its legend and without the picked row's
    // frame; false when the file could not be written.
    bool savePicture(const QString& path, const QString& title = {});

    QSize sizeHint() const override;

    // Called with the row of a clicked byte's first rule.
    std::function<void(int row)> onRowClicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect cellRect(int byte) const;
    // The top of the legend, under the grid, and the height it takes.
    int legendTop() const;
    int legendHeight() const;

    void paintLegend(QPainter& painter, int top) const;
    static QColor rowColour(int row);

    const LangStrings& strings_;
    std::vector<RuleSpan> spans_;
    std::map<int, QString> descriptions_;
    std::map<int, QString> names_;
    // The legend as last drawn, and the rows and names it shows.
    mutable QImage legendImage_;
    mutable std::vector<std::pair<int, QString>> legendKey_;
    // For each byte, the rows covering it; for each bit, the rows covering that bit.
    std::vector<std::vector<int>> byteRows_;
    std::vector<std::vector<int>> bitRows_;
    int highlighted_ = 0;
    std::optional<ProbedBytes> values_;
};

} // namespace telvan
