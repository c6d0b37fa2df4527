#include "app/HistoryNavigation.h"

#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

HistoryNavigation::HistoryNavigation(const MatrixWindow &window, WindowHistory *history)
    : window_(window)
    , history_(history)
{
}

void HistoryNavigation::undo()
{
    arrive(history_->undo(), QStringLiteral("Отменено: "));
}

void HistoryNavigation::redo()
{
    arrive(history_->redo(), QStringLiteral("Повторено: "));
}

void HistoryNavigation::arrive(const WindowHistory::Travel &travel, const QString &done) const
{
    if (travel.change == nullptr)
        return;
    goTo(*travel.change);
    window_.say(done + travel.step);
}

// The cells a step wrote that are shown, selected in the grid that has the
// keyboard if the step wrote there, else in the first grid it wrote; a step
// that wrote no shown cell but changed the size goes to the field of the count
// that changed.
void HistoryNavigation::goTo(const WindowChange &change) const
{
    TStringGrid *target = nullptr;
    QRect block;
    for (std::size_t i = 0; i < window_.grids.size(); ++i) {
        TStringGrid *grid = window_.grids.at(i);
        const QRect written = change.grids.at(i).cells.area() & QRect(0, 0, grid->ColCount(), grid->RowCount());
        if (!written.isEmpty() && (target == nullptr || grid->hasFocus())) {
            target = grid;
            block = written;
        }
    }
    if (target != nullptr) {
        target->SelectBlock(block);
        return;
    }
    // The grids' change holds the size on the other side of the step.
    const TStringGrid *grid = window_.grids.front();
    const QSize other = change.grids.front().size.value_or(QSize(grid->ColCount(), grid->RowCount()));
    TEdit *count = other.width() != grid->ColCount() || change.before.columns != change.after.columns ? window_.columns
                   : other.height() != grid->RowCount() || change.before.rows != change.after.rows ? window_.rows
                                                                                                 : nullptr;
    if (count != nullptr) {
        count->setFocus();
        count->selectAll();
    }
}
