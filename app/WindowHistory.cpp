#include "app/WindowHistory.h"

#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <numeric>
#include <iterator>

namespace {

// A step of the history. Its action has already been done when it is pushed,
// so the stack's first redo has nothing to do. It counts its own memory, which
// changes as it is undone and redone.
class Step final : public QUndoCommand
{
public:
    Step(const QString &name, const MatrixWindow &window, std::shared_ptr<WindowChange> change, std::size_t &used)
        : QUndoCommand(name)
        , window_(window)
        , change_(std::move(change))
        , used_(used)
    {
        recount();
    }
    ~Step() override { used_ -= counted_; }
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

    [[nodiscard]] const std::shared_ptr<WindowChange> &change() const { return change_; }
    [[nodiscard]] std::size_t bytes() const { return counted_; }

    void redo() override
    {
        if (done_)
            return;
        done_ = true;
        for (WindowChange::Area &area : change_->areas) {
            area.grid->setBlock(area.at, area.after);
            area.after = {};
        }
        resize(change_->after);
        recount();
    }
    void undo() override
    {
        done_ = false;
        // Last written first: an area written twice gets back what lay between.
        std::for_each(change_->areas.rbegin(), change_->areas.rend(), [](WindowChange::Area &area) {
            area.after = area.grid->Block(area.before.area(area.at));
            area.grid->setBlock(area.at, area.before);
        });
        resize(change_->before);
        recount();
    }

private:
    void resize(const WindowChange::State &state) const
    {
        for (std::size_t i = 0; i < window_.grids.size(); ++i) {
            window_.grids.at(i)->setColCount(state.sizes.at(i).width());
            window_.grids.at(i)->setRowCount(state.sizes.at(i).height());
        }
        // The counts only where the step wrote them: what the user typed there since stays.
        if (change_->before.columns != change_->after.columns)
            window_.columns->setText(state.columns);
        if (change_->before.rows != change_->after.rows)
            window_.rows->setText(state.rows);
        if (change_->before.reading != change_->after.reading)
            window_.staleSums->setReading(state.reading);
    }
    void recount()
    {
        used_ -= counted_;
        counted_ = change_->bytes();
        used_ += counted_;
    }

    MatrixWindow window_;
    std::shared_ptr<WindowChange> change_;
    std::size_t &used_;
    std::size_t counted_ = 0;
    bool done_ = true;
};

} // namespace

std::size_t WindowChange::bytes() const
{
    const auto counts = static_cast<std::size_t>(before.columns.size() + before.rows.size() + after.columns.size()
                                                 + after.rows.size());
    return std::accumulate(areas.begin(), areas.end(), sizeof(WindowChange) + counts * sizeof(QChar) + readingBytes,
                           [](std::size_t total, const Area &area) {
                               return total + sizeof(Area) + area.before.cells.bytes() + area.after.cells.bytes();
                           });
}

WindowHistory::WindowHistory(const MatrixWindow &window, QObject *parent)
    : QObject(parent)
    , window_(window)
    , stack_(new QUndoStack(this))
{
}

WindowChange::State WindowHistory::stateNow() const
{
    WindowChange::State state;
    for (std::size_t i = 0; i < window_.grids.size(); ++i)
        state.sizes.at(i) = QSize(window_.grids.at(i)->ColCount(), window_.grids.at(i)->RowCount());
    state.columns = window_.columns->text();
    state.rows = window_.rows->text();
    if (window_.staleSums != nullptr)
        state.reading = window_.staleSums->reading();
    return state;
}

void WindowHistory::record(const QString &name, const std::function<void()> &action)
{
    if (recording_ != nullptr) {
        action();
        return;
    }
    WindowChange change;
    change.before = stateNow();
    const std::size_t readingBefore = change.before.reading != nullptr ? change.before.reading->bytes() : 0;
    recording_ = &change;
    const auto finish = [&] {
        recording_ = nullptr;
        // Areas written with what they already held are no part of the step.
        std::erase_if(change.areas, [](const WindowChange::Area &area) {
            return area.grid->cellStore().holds(area.at, area.before);
        });
        // Nor is a Расчет that read what the last one did: its reading is the same.
        StaleSums *sums = window_.staleSums;
        if (sums != nullptr && change.areas.empty() && sums->reading() != change.before.reading
            && sums->readsAsNow(*change.before.reading))
            sums->setReading(change.before.reading);
        // A reading is counted by the step that made it or made it keep cells.
        if (sums != nullptr) {
            const auto &reading = sums->reading();
            change.readingBytes = reading->bytes() - (reading == change.before.reading ? readingBefore : 0);
        }
        change.after = stateNow();
        if (!change.areas.empty() || change.before != change.after)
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
    if (!stack_->canUndo())
        return {};
    const auto *step = static_cast<const Step *>(stack_->command(stack_->index() - 1));
    Travel travel{step->text(), step->change()};
    stack_->undo();
    return travel;
}

WindowHistory::Travel WindowHistory::redo()
{
    if (!stack_->canRedo())
        return {};
    const auto *step = static_cast<const Step *>(stack_->command(stack_->index()));
    Travel travel{step->text(), step->change()};
    stack_->redo();
    return travel;
}

void WindowHistory::aboutToWrite(std::initializer_list<TStringGrid *> grids, QRect area)
{
    Q_ASSERT(recording_ != nullptr);
    if (recording_ == nullptr || area.isEmpty())
        return;
    for (TStringGrid *grid : grids) {
        if (window_.staleSums != nullptr)
            window_.staleSums->aboutToWrite(grid, area);
        recording_->areas.push_back({grid, area.topLeft(), grid->Block(area), {}});
    }
}

void WindowHistory::push(const QString &name, std::shared_ptr<WindowChange> change)
{
    stack_->push(new Step(name, window_, std::move(change), used_));
    if (used_ <= budget_ || stack_->count() <= 1)
        return;
    // QUndoStack drops old steps only by count, and takes a limit only while
    // empty: keep the newest steps that fit and lay them down again.
    std::vector<const Step *> kept;
    std::size_t total = 0;
    for (int i = stack_->count() - 1; i >= 0; --i) {
        const auto *step = static_cast<const Step *>(stack_->command(i));
        if (!kept.empty() && total + step->bytes() > budget_)
            break;
        total += step->bytes();
        kept.push_back(step);
    }
    std::vector<std::pair<QString, std::shared_ptr<WindowChange>>> again;
    std::transform(kept.rbegin(), kept.rend(), std::back_inserter(again),
                   [](const Step *step) {
                       return std::pair{step->text() + u'\n' + step->actionText(), step->change()};
                   });
    stack_->clear();
    for (auto &[text, keptChange] : again)
        stack_->push(new Step(text, window_, std::move(keptChange), used_));
}
