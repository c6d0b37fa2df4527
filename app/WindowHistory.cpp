/*
 * Runs user actions as undoable steps and takes the window back and forth through them. record()
 * notes the count fields and the reading, has the grids and StaleSums open a step, runs the
 * action, then collects what they recorded and pushes it if something changed. Steps before index
 * done_ are done and the rest undone; undo() and redo() move that index by one and swap the step's
 * cells with the grids'. After each push, undo or redo the step's bytes are counted again and the
 * list is trimmed.
 */
#include "app/WindowHistory.h"

#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <algorithm>
#include <numeric>

std::size_t WindowChange::bytes() const
{
    const auto counts = static_cast<std::size_t>(before.columns.size() + before.rows.size() + after.columns.size()
                                                 + after.rows.size());
    return std::accumulate(grids.begin(), grids.end(), sizeof(WindowChange) + counts * sizeof(QChar) + readingBytes,
                           [](std::size_t total, const GridChange &grid) { return total + grid.cells.bytes(); });
}

WindowHistory::WindowHistory(const MatrixWindow &window, QObject *parent)
    : QObject(parent)
    , window_(window)
{
    for (TStringGrid *grid : window_.grids)
        grid->setWritesRecorded(true);
}

WindowChange::State WindowHistory::stateNow() const
{
    WindowChange::State state;
    state.columns = window_.columns->text();
    state.rows = window_.rows->text();
    if (window_.staleSums != nullptr)
        state.reading = window_.staleSums->reading();
    return state;
}

void WindowHistory::record(const QString &name, const std::function<void()> &action)
{
    if (recording_) {
        action();
        return;
    }
    WindowChange change;
    change.before = stateNow();
    StaleSums *sums = window_.staleSums;
    if (sums != nullptr)
        sums->beginStep();
    recording_ = true;
    for (TStringGrid *grid : window_.grids)
        grid->BeginStep();
    const auto finish = [&] {
        recording_ = false;
        bool wroteCells = false;
        for (std::size_t i = 0; i < window_.grids.size(); ++i) {
            // Called apart from the || below, so that each grid closes its step even when an
            // earlier one has already set wroteCells.
            change.grids.at(i) = window_.grids.at(i)->EndStep();
            wroteCells = wroteCells || !change.grids.at(i).cells.area().isEmpty();
        }
        // Has to come before the after state is taken: endStep() may put the earlier reading back,
        // and the comparison below must see that.
        if (sums != nullptr)
            change.readingBytes = sums->endStep(wroteCells);
        change.after = stateNow();
        const bool resized = std::any_of(change.grids.begin(), change.grids.end(),
                                         [](const GridChange &grid) { return grid.size.has_value(); });
        if (wroteCells || resized || change.before != change.after)
            push(name, std::make_shared<WindowChange>(std::move(change)));
    };
    try {
        action();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

WindowHistory::Travel WindowHistory::undo()
{
    if (!canUndo())
        return {};
    // With three steps done this takes index 2 and leaves done_ at 2, so the step is now the first
    // undone one and done_ is the index to keep.
    Step &step = steps_[--done_];
    exchange(step, step.change->before);
    trimToBudget(done_);
    emit undoRedoChanged();
    return {step.text, step.change};
}

WindowHistory::Travel WindowHistory::redo()
{
    if (!canRedo())
        return {};
    Step &step = steps_[done_++];
    exchange(step, step.change->after);
    // `step` stays usable after trimming: dropping elements at either end of a deque leaves
    // references to the others valid.
    trimToBudget(done_ - 1);
    emit undoRedoChanged();
    return {step.text, step.change};
}

void WindowHistory::exchange(Step &step, const WindowChange::State &to)
{
    WindowChange &change = *step.change;
    for (std::size_t i = 0; i < window_.grids.size(); ++i)
        window_.grids.at(i)->Exchange(change.grids.at(i));
    // The counts only where the step wrote them: what the user typed there since stays.
    if (change.before.columns != change.after.columns)
        window_.columns->setText(to.columns);
    if (change.before.rows != change.after.rows)
        window_.rows->setText(to.rows);
    // Without a StaleSums both readings are null and equal, so the null pointer is not followed.
    if (change.before.reading != change.after.reading)
        window_.staleSums->setReading(to.reading);
    recount(step);
}

void WindowHistory::recount(Step &step)
{
    // A step being pushed still has bytes 0, so its first count only adds.
    used_ -= step.bytes;
    step.bytes = sizeof(Step) + step.change->bytes();
    used_ += step.bytes;
}

void WindowHistory::push(const QString &name, std::shared_ptr<WindowChange> change)
{
    // A new step discards the undone ones: of five steps with done_ at 3, indexes 3 and 4 go,
    // their bytes taken off while they can still be read.
    for (std::size_t i = done_; i < steps_.size(); ++i)
        used_ -= steps_[i].bytes;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    // The name on its own, then as the actions say it, if it reads differently there.
    const qsizetype lineBreak = name.indexOf(u'\n');
    // Without a line break the index is -1, for which left() returns the whole name, so both texts
    // are the same.
    Step step{name.left(lineBreak), lineBreak < 0 ? name : name.mid(lineBreak + 1), std::move(change), 0};
    recount(step);
    steps_.push_back(std::move(step));
    ++done_;
    trimToBudget(done_ - 1);
    emit undoRedoChanged();
}

void WindowHistory::trimToBudget(std::size_t keep)
{
    while (used_ > budget_ && steps_.size() > 1) {
        // Dropping the front shifts the indexes, so done_ and keep move along. With four steps,
        // done_ and keep at 2 and the budget still exceeded, two go from the front, then one from
        // the back, leaving the kept step.
        if (done_ > 0 && keep > 0) {
            used_ -= steps_.front().bytes;
            steps_.pop_front();
            --done_;
            --keep;
        } else if (done_ < steps_.size() && keep + 1 < steps_.size()) {
            used_ -= steps_.back().bytes;
            steps_.pop_back();
        } else {
            break;
        }
    }
}
