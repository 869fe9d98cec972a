#pragma once
// One undo step of a table editor: the state before and after a change, put back by `show`.
// The change is made already when the step is pushed, so its first redo does nothing.
#include <QUndoCommand>

#include <functional>

namespace telvan {

template <class State> class SnapshotStep : public QUndoCommand
{
public:
    SnapshotStep(std::function<void(const State&)> show, State before, State after)
        : show_(std::move(show)), before_(std::move(before)), after_(std::move(after))
    {}
    void undo() override { show_(before_); }
    void redo() override
    {
        if (!first_)
            show_(after_);
        first_ = false;
    }

private:
    std::function<void(const State&)> show_;
    State before_;
    State after_;
    bool first_ = true;
};

} // namespace telvan
