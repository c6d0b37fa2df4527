#pragma once

#include "app/MatrixWindow.h"
#include "app/StaleSums.h"
#include "rtl/CellStore.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QUndoStack;

// What one user action changed in the window: the cells of the areas it
// wrote, the grids' sizes, the count fields and what the last Расчет read, as
// they were before and after.
// While the step is done, its areas' new cells are the grids' own; they are
// kept apart only while it is undone, so a done step holds each changed cell once.
struct WindowChange
{
    struct State
    {
        std::array<QSize, 3> sizes;
        QString columns;
        QString rows;
        std::shared_ptr<StaleSums::Reading> reading;
        bool operator==(const State &) const = default;
    };
    struct Area
    {
        TStringGrid *grid = nullptr;
        QPoint at;
        CellBlock before;
        CellBlock after; // only while undone
    };

    State before;
    State after;
    std::vector<Area> areas;
    // What the window's reading of the addends took while this step was taken.
    std::size_t readingBytes = 0;

    [[nodiscard]] std::size_t bytes() const;
};

// The window's undo history. Each user action runs through record(), which
// keeps what the action changed as it happens, so that undoing a step and
// redoing it pass through exactly the states the user saw, hidden cells and
// sizes included, whatever happened since. The steps' memory is counted: past
// the budget the oldest steps go, never the newest.
class WindowHistory final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t DefaultBudget = std::size_t{100} * 1024 * 1024;

    WindowHistory(const MatrixWindow &window, QObject *parent);

    // Runs the action as one step, offered as "Отменить <name>". A name that
    // reads differently on its own comes first, before a line break
    // ("вставка\nвставку"), as QUndoCommand takes it. What it
    // changes is kept also when an error cuts it short; an action that changes
    // nothing leaves no step. An action run inside another joins its step.
    void record(const QString &name, const std::function<void()> &action);
    // Called by a recorded action before it writes `area` of these grids.
    void aboutToWrite(std::initializer_list<TStringGrid *> grids, QRect area);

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

    [[nodiscard]] QUndoStack *stack() const { return stack_; }
    [[nodiscard]] std::size_t memoryUsed() const { return used_; }
    void setMemoryBudget(std::size_t bytes) { budget_ = bytes; }

private:
    [[nodiscard]] WindowChange::State stateNow() const;
    void push(const QString &name, std::shared_ptr<WindowChange> change);

    MatrixWindow window_;
    QUndoStack *stack_;
    WindowChange *recording_ = nullptr;
    std::size_t used_ = 0;
    std::size_t budget_ = DefaultBudget;
};
