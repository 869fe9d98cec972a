#pragma once
// The list of every problem of the access tables, under the grid: a double click (or Enter) on a
// problem asks for its cell. A model over the problems keeps a list of thousands quick.
#include "lang/Problem.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class QTreeView;

namespace telvan {

class ProblemsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { kSeverity, kTable, kRow, kAttribute, kText, kColumnCount };

    explicit ProblemsModel(const LangStrings& strings, QObject* parent);

    // Replaces the problems; those of `hiddenSection` belong to the table not on the screen.
    void setProblems(std::vector<Problem> problems, std::string hiddenSection);
    const std::vector<Problem>& problems() const { return problems_; }
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const LangStrings& strings_;
    std::vector<Problem> problems_;
    std::string hiddenSection_;
};

class ProblemsPanel : public QWidget
{
    Q_OBJECT

public:
    ProblemsPanel(const LangStrings& strings, QWidget* parent);

    void showProblems(const std::vector<Problem>& problems, const std::string& hiddenSection);
    void retranslate();
    // "1 error, 2 warnings", and how many of them are in the hidden table.
    QString countText() const;
    QTreeView* list() const { return list_; }
    const std::vector<Problem>& problems() const { return model_->problems(); }
    // Picks the problem at `index` of the list, as a double click does.
    void activate(int index);

    // Called with the problem the user picked.
    std::function<void(const Problem&)> onActivate;

private:
    const LangStrings& strings_;
    ProblemsModel* model_;
    QTreeView* list_;
    int errors_ = 0;
    int warnings_ = 0;
    // Errors and warnings of the table not on the screen.
    int hidden_ = 0;
    std::string hiddenSection_;
};

} // namespace telvan
