#include "editors/ProblemsPanel.h"

#include "app/UiText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace telvan {

namespace {

enum Column { kSeverity, kTable, kRow, kAttribute, kText, kColumnCount };

QColor severityColour(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QColor(0xC0, 0x10, 0x10);
    case Severity::Warning:
        return QColor(0xB0, 0x60, 0x00);
    case Severity::Information:
        return QColor(0x20, 0x50, 0xA0);
    }
    return {};
}

// Enter on a problem activates it, as a double click does.
class ProblemList : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(int)> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter &&
            currentItem()) {
            onEnter(indexOfTopLevelItem(currentItem()));
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

} // namespace

ProblemsPanel::ProblemsPanel(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings)
{
    setObjectName("P_Problems");
    auto* list = new ProblemList(this);
    list->onEnter = [this](int index) { activate(index); };
    list_ = list;
    list_->setObjectName("LV_Problems");
    list_->setColumnCount(kColumnCount);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(kSeverity, 90);
    list_->setColumnWidth(kTable, 170);
    list_->setColumnWidth(kRow, 50);
    list_->setColumnWidth(kAttribute, 90);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { activate(list_->indexOfTopLevelItem(item)); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    Set_Lang();
}

void ProblemsPanel::Set_Lang()
{
    QStringList headers;
    for (int column = 0; column < kColumnCount; ++column)
        headers << qs(strings_[nthAfter(Msg::ProblemsColumnSeverity, column)]);
    list_->setHeaderLabels(headers);
}

void ProblemsPanel::showProblems(const std::vector<Problem>& problems,
                                 const std::string& hiddenSection)
{
    problems_ = problems;
    errors_ = 0;
    warnings_ = 0;
    list_->setUpdatesEnabled(false);
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(problems.size()));
    for (const Problem& problem : problems) {
        errors_ += problem.severity == Severity::Error ? 1 : 0;
        warnings_ += problem.severity == Severity::Warning ? 1 : 0;
        auto* item = new QTreeWidgetItem;
        const int severity = static_cast<int>(problem.severity);
        item->setText(kSeverity, qs(strings_[nthAfter(Msg::SeverityError, severity)]));
        item->setForeground(kSeverity, severityColour(problem.severity));
        QString table = qs(problem.section);
        if (!problem.section.empty() && problem.section == hiddenSection)
            table += qs(strings_[Msg::HiddenTable]);
        item->setText(kTable, table);
        item->setText(kRow, problem.row > 0 ? QString::number(problem.row) : QString());
        item->setText(kAttribute, qs(problem.attribute));
        const QString text = qs(describe(problem, strings_));
        item->setText(kText, text);
        item->setToolTip(kText, text);
        items << item;
    }
    list_->addTopLevelItems(items);
    list_->setUpdatesEnabled(true);
}

QString ProblemsPanel::countText() const
{
    return QString::number(errors_) + qs(strings_[Msg::ErrorsCount]) + QString::number(warnings_) +
           qs(strings_[Msg::WarningsCount]);
}

void ProblemsPanel::activate(int index)
{
    if (index >= 0 && index < static_cast<int>(problems_.size()) && onActivate)
        onActivate(problems_[static_cast<std::size_t>(index)]);
}

} // namespace telvan
