/*
 * Shows problems in a five-column tree view with no branches, fed by a table model that works out
 * text and colours from the stored problems on request. showProblems filters the incoming problems
 * through listedProblems. It counts the errors, the warnings and the ones in the hidden table for
 * countText, then hands the list to the model. Model and panel each keep the hidden section name:
 * the model to mark its rows, the panel for its count text. Double click and Enter both go through
 * activate, which passes the chosen problem to onActivate.
 */
#include "editors/ProblemsPanel.h"

#include "app/UiText.h"
#include "base/Text.h"
#include "files/AccessColumns.h"
#include "files/ModbusAccessNames.h"

#include <algorithm>
#include <optional>

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace telvan {

namespace {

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
    // Reached only for a severity outside the three named, which then gets a default-constructed,
    // invalid colour.
    return {};
}

// Enter on a problem picks it, as a double click does.
class ProblemList : public QTreeView
{
public:
    using QTreeView::QTreeView;
    std::function<void(int)> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter is taken only when a handler is set and a row is current; otherwise the key goes
        // to the normal tree view handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter &&
            currentIndex().isValid()) {
            onEnter(currentIndex().row());
            return;
        }
        QTreeView::keyPressEvent(event);
    }
};

} // namespace

ProblemsModel::ProblemsModel(const LangStrings& strings, QObject* parent)
    : QAbstractTableModel(parent), strings_(strings)
{}

void ProblemsModel::setProblems(std::vector<Problem> problems, std::string hiddenSection)
{
    beginResetModel();
    problems_ = std::move(problems);
    hiddenSection_ = std::move(hiddenSection);
    endResetModel();
}

void ProblemsModel::retranslate()
{
    // Headers and all cells are announced as changed so that views fetch their strings again in
    // the new language; no data is rebuilt.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    // Skips the cell signal on an empty list, where rowCount() - 1 would be -1.
    if (!problems_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(problems_.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Problem& problem = problems_[static_cast<std::size_t>(index.row())];
    // Only the severity column is coloured, and only the text column has a tooltip; all other
    // roles return nothing.
    if (role == Qt::ForegroundRole && index.column() == kSeverity)
        return severityColour(problem.severity);
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && index.column() == kText))
        return {};
    switch (index.column()) {
    case kSeverity:
        // The severity text is found by the enum value's offset from the Error message.
        return qs(strings_[nthAfter(Msg::SeverityError, static_cast<int>(problem.severity))]);
    case kTable:
        // Rows of the hidden table get the hidden-table note after the heading; an empty section
        // never matches, even when hiddenSection_ is empty too.
        if (!problem.section.empty() && problem.section == hiddenSection_)
            return qs(tableHeading(problem.section, strings_)) + qs(strings_[Msg::HiddenTable]);
        return qs(tableHeading(problem.section, strings_));
    case kRow:
        // A row of 0 or less means no row and leaves the cell empty.
        return problem.row > 0 ? QVariant(problem.row) : QVariant();
    case kAttribute:
        return qs(columnHeading(problem.section, problem.attribute, strings_));
    case kText:
        return qs(describeForList(problem, strings_));
    default:
        return {};
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return qs(strings_[nthAfter(Msg::ProblemsColumnSeverity, section)]);
}

ProblemsPanel::ProblemsPanel(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings), model_(new ProblemsModel(strings, this))
{
    setObjectName("P_Problems");
    auto* list = new ProblemList(this);
    // Enter and double click both go through activate, which checks the index.
    list->onEnter = [this](int index) { activate(index); };
    list_ = list;
    list_->setObjectName("LV_Problems");
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(ProblemsModel::kSeverity, 90);
    list_->setColumnWidth(ProblemsModel::kTable, 260);
    list_->setColumnWidth(ProblemsModel::kRow, 50);
    list_->setColumnWidth(ProblemsModel::kAttribute, 90);
    connect(list_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { activate(index.row()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

void ProblemsPanel::retranslate()
{
    model_->retranslate();
}

void ProblemsPanel::showProblems(const std::vector<Problem>& problems,
                                 const std::string& hiddenSection)
{
    std::vector<Problem> listed = listedProblems(problems);
    errors_ = 0;
    warnings_ = 0;
    hidden_ = 0;
    for (const Problem& problem : listed) {
        // Counts come from the filtered list, so problems that listedProblems drops are not
        // counted; hidden_ counts the errors and warnings of the hidden table but no information
        // entries.
        errors_ += problem.severity == Severity::Error ? 1 : 0;
        warnings_ += problem.severity == Severity::Warning ? 1 : 0;
        hidden_ += !problem.section.empty() && problem.section == hiddenSection &&
                           problem.severity != Severity::Information
                       ? 1
                       : 0;
    }
    hiddenSection_ = hiddenSection;
    model_->setProblems(std::move(listed), hiddenSection);
}

QString ProblemsPanel::countText() const
{
    // Numbers and messages are joined as they stand, so the messages carry their own spacing; 1
    // error and 2 warnings use ErrorCountOne and WarningsCount.
    QString text = QString::number(errors_) +
                   qs(strings_[errors_ == 1 ? Msg::ErrorCountOne : Msg::ErrorsCount]) +
                   QString::number(warnings_) +
                   qs(strings_[warnings_ == 1 ? Msg::WarningCountOne : Msg::WarningsCount]);
    // The hidden-table note is added only when some error or warning lies in the hidden table.
    if (hidden_ > 0)
        text += qs(withValues(strings_[Msg::HiddenTableCount],
                              {std::to_string(hidden_), tableHeading(hiddenSection_, strings_)}));
    return text;
}

void ProblemsPanel::activate(int index)
{
    // An out-of-range index or a missing handler makes this do nothing.
    if (index >= 0 && index < static_cast<int>(problems().size()) && onActivate)
        onActivate(problems()[static_cast<std::size_t>(index)]);
}

} // namespace telvan
