#pragma once
// One undo step of a table editor: the state before and after a change, put back by `show`.
// The change is made already when the step is pushed, so its first redo does nothing. Edits of
// one cell in a row of steps are one step: undo takes the cell back to what it held before the
// first of them.
#include <QUndoCommand>

#include <functional>

namespace telvan {

template <class State> class SnapshotStep : public QUndoCommand
{
public:
    // `cell` names the one cell a typed edit changed, for merging; -1 for any other change.
    SnapshotStep(std::function<void(const State&)> show, State before, State after, int cell = -1)
        : show_(std::move(show)), before_(std::move(before)), after_(std::move(after)), cell_(cell)
    {}
    void undo() override { show_(before_); }
    void redo() override
    {
        if (!first_)
            show_(after_);
        first_ = false;
    }
    int id() const override { return cell_ >= 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = dynamic_cast<const SnapshotStep*>(other);
        if (!next || next->cell_ != cell_)
            return false;
        after_ = next->after_;
        return true;
    }

private:
    std::function<void(const State&)> show_;
    State before_;
    State after_;
    int cell_;
    bool first_ = true;
};

} // namespace telvan
