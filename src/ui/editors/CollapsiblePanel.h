#pragma once
// A panel with a header that folds it to the header and opens it again.
#include <QWidget>

class QToolButton;

namespace telvan {

class CollapsiblePanel : public QWidget
{
    Q_OBJECT

public:
    CollapsiblePanel(const QString& name, QWidget* parent);

    void setCaption(const QString& caption);
    // The area that holds the panel's controls, placed by absolute positions.
    QWidget* content() const { return content_; }
    QToolButton* header() const { return header_; }
    int headerHeight() const;
    // Sizes the content to the bottom edge of `lastControl` plus a margin.
    void fitContentTo(const QWidget* lastControl);
    void setExpanded(bool expanded);
    bool isExpanded() const;

private:
    QToolButton* header_;
    QWidget* content_;
};

} // namespace telvan
