#pragma once
// The list of every problem of the access tables, under the grid: a double click (or Enter) on a
// problem asks for its cell.
#include "lang/Problem.h"

#include <QWidget>

#include <functional>

class QTreeWidget;

namespace telvan {

class ProblemsPanel : public QWidget
{
    Q_OBJECT

public:
    ProblemsPanel(const LangStrings& strings, QWidget* parent);

    // Shows `problems`; those of `hiddenSection` are marked as belonging to the hidden table.
    void showProblems(const std::vector<Problem>& problems, const std::string& hiddenSection);
    void Set_Lang();
    // "3 errors, 2 warnings".
    QString countText() const;
    QTreeWidget* list() const { return list_; }
    const std::vector<Problem>& problems() const { return problems_; }

    // Called with the problem the user picked.
    std::function<void(const Problem&)> onActivate;

private:
    void activate(int index);

    const LangStrings& strings_;
    QTreeWidget* list_;
    std::vector<Problem> problems_;
    int errors_ = 0;
    int warnings_ = 0;
};

} // namespace telvan
