#pragma once

#include "app/MatrixWindow.h"
#include "app/StaleSums.h"
#include "vcl/StringGridModel.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

// What one user action changed in the window: each grid's change (the cells
// it wrote and its size, as the grid recorded them), the count fields and
// what the last Расчет read, as they were before and after.
// A grid's change holds the other side of the step from what the grid shows:
// undoing or redoing the step exchanges the two, so a step holds each changed cell once.
struct WindowChange
{
    struct State
    {
        QString columns;
        QString rows;
        std::shared_ptr<StaleSums::Reading> reading;
        bool operator==(const State &) const = default;
    };

    State before;
    State after;
    // As the window's grids.
    std::array<GridChange, 3> grids;
    // What the window's reading of the addends took while this step was taken.
    std::size_t readingBytes = 0;

    [[nodiscard]] std::size_t bytes() const;
};

// The window's undo history. Each user action runs through record(); the
// grids record what it writes, so that undoing a step and redoing it pass
// through exactly the states the user saw, hidden cells and sizes included,
// whatever happened since. The steps' memory is counted as it changes: past
// the budget, after a step is taken, undone or redone, the oldest steps go,
// never the one just taken, undone or redone.
class WindowHistory final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t DefaultBudget = std::size_t{100} * 1024 * 1024;

    // From here on the grids take writes only inside a step.
    WindowHistory(const MatrixWindow &window, QObject *parent);

    // Runs the action as one step, offered as "Отменить <name>". A name that
    // reads differently on its own comes first, before a line break
    // ("вставка\nвставку"). What it changes is kept also when an error cuts
    // it short; an action that changes nothing leaves no step. An action run
    // inside another joins its step.
    void record(const QString &name, const std::function<void()> &action);

    // A step undone or redone: its name on its own, and what it changed.
    struct Travel
    {
        QString step;
        std::shared_ptr<const WindowChange> change;
    };
    // Undo the newest step that is done, redo the oldest undone one; with no
    // such step, nothing changes and the change is null.
    Travel undo();
    Travel redo();

    [[nodiscard]] bool canUndo() const { return done_ > 0; }
    [[nodiscard]] bool canRedo() const { return done_ < steps_.size(); }
    // The names the undo and redo actions take: "вставку", "ввод".
    [[nodiscard]] QString undoText() const { return canUndo() ? steps_[done_ - 1].actionText : QString(); }
    [[nodiscard]] QString redoText() const { return canRedo() ? steps_[done_].actionText : QString(); }

    [[nodiscard]] std::size_t memoryUsed() const { return used_; }
    void setMemoryBudget(std::size_t bytes) { budget_ = bytes; }

signals:
    // What can be undone or redone, or its name, may have changed.
    void undoRedoChanged();

private:
    struct Step
    {
        QString text;
        QString actionText;
        std::shared_ptr<WindowChange> change;
        std::size_t bytes = 0;
    };

    [[nodiscard]] WindowChange::State stateNow() const;
    void push(const QString &name, std::shared_ptr<WindowChange> change);
    // Takes the window to the other side of the step.
    void exchange(Step &step, const WindowChange::State &to);
    void recount(Step &step);
    // Drops the oldest done steps, then the furthest undone ones, down to the
    // budget; never the step at `keep`.
    void trimToBudget(std::size_t keep);

    MatrixWindow window_;
    std::deque<Step> steps_;
    // Steps before this one are done, the rest undone.
    std::size_t done_ = 0;
    bool recording_ = false;
    std::size_t used_ = 0;
    std::size_t budget_ = DefaultBudget;
};
