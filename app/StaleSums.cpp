/*
 * Works out which sums in the sum grid no longer match the addends beside them, and keeps the
 * dimming, tooltip and spoken notice in line with that. A write to an addend first passes through
 * the current reading, which keeps the old cells; the models' signals then widen one pending area,
 * and a queued recount() compares it with the marks of the last look. calculated() installs a new
 * reading for the area just written and has the whole grid looked at again. The history brackets
 * its steps with beginStep() and endStep(), and puts earlier readings back through setReading().
 */
#include "app/StaleSums.h"

#include "app/MatrixWindow.h"

#include "vcl/TStringGrid.h"

#include <QEvent>

#include <QRegion>

#include <algorithm>
#include <iterator>
#include <numeric>

StaleSums::Reading::Reading(std::vector<QRect> written)
    : written_(std::move(written))
{
}

// Only cells whose sums were written need keeping; the journal keeps each
// only once, so what it holds of a cell is what was read.
void StaleSums::Reading::aboutToWrite(int addend, QRect area, const CellStore &now)
{
    // Must run while `now` still holds the old numbers: after the write the grid could no longer
    // supply them.
    CellJournal &read = read_.at(static_cast<std::size_t>(addend));
    for (const QRect &sums : written_)
        read.keep(now, area & sums);
}

void StaleSums::Reading::markChanged(int addend, int column, int top, int rows, const CellStore &now,
                                     std::uint8_t *marks) const
{
    read_.at(static_cast<std::size_t>(addend)).markChanged(now, column, top, rows, marks);
}

bool StaleSums::Reading::unchanged(const CellStore &first, const CellStore &second) const
{
    return !read_[0].changes(first) && !read_[1].changes(second);
}

std::size_t StaleSums::Reading::bytes() const
{
    return sizeof(Reading) + written_.capacity() * sizeof(QRect) + read_[0].bytes() + read_[1].bytes();
}

StaleSums::StaleSums(const std::array<TStringGrid *, 3> &grids, QObject *parent)
    : QObject(parent)
    , first_(grids[0])
    , second_(grids[1])
    , sum_(grids[2])
{
    for (TStringGrid *grid : grids) {
        connect(grid->model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    // Only the texts; the dimming's own redraws are no change.
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                        lookAgainAt(QRect(QPoint(topLeft.column(), topLeft.row()),
                                      QPoint(bottomRight.column(), bottomRight.row())));
                });
    }
    // The grids share one size: the sum grid's tells when the shown cells change.
    const auto resized = [this] { lookAgainAt(QRect(0, 0, sum_->ColCount(), sum_->RowCount())); };
    const QAbstractItemModel *sums = sum_->model();
    connect(sums, &QAbstractItemModel::rowsInserted, this, resized);
    connect(sums, &QAbstractItemModel::rowsRemoved, this, resized);
    connect(sums, &QAbstractItemModel::columnsInserted, this, resized);
    connect(sums, &QAbstractItemModel::columnsRemoved, this, resized);
    connect(sums, &QAbstractItemModel::modelReset, this, resized);
    // Only the addends announce their writes beforehand; old cells of the sum grid play no part in
    // a reading.
    for (TStringGrid *addend : {first_, second_})
        addend->setOnWrite([this, addend](QRect area) { aboutToWrite(addend, area); });
    sum_->setDimming([this](int column, int row) { return isStale(column, row); }, QStringLiteral("устарела"), note());
    sum_->installEventFilter(this);
    // counted_ starts as an invalid size, -1 by -1, so this first look takes the new-size branch,
    // allocates stale_ and goes over the whole grid.
    recount();
}

// A screen reader speaks the cell that gets the keyboard, not the grid's
// description: a current cell in a stale grid would say nothing of it.
bool StaleSums::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the grid handles the event itself, so a single queued call would
    // stand ahead of whatever the grid posts while handling it. The inner call is posted only when
    // the outer one runs, and so lands behind.
    if (watched == sum_ && event->type() == QEvent::FocusIn) {
        // After the grid has told which cell has the keyboard, which it does
        // on the next turn of the event loop: the notice must not cut it short.
        QMetaObject::invokeMethod(
            this, [this] { QMetaObject::invokeMethod(this, &StaleSums::tellOfStaleSums, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void StaleSums::tellOfStaleSums()
{
    const QModelIndex current = sum_->currentIndex();
    const bool heardWithTheCell = current.isValid() && isStale(current.column(), current.row());
    if (sum_->hasFocus() && any() && !heardWithTheCell)
        sum_->say(note());
}

QString StaleSums::note()
{
    return QStringLiteral("Сумма устарела: нажмите Расчет");
}

void StaleSums::aboutToWrite(const TStringGrid *grid, QRect area)
{
    if (calculating_)
        return;
    if (grid == first_)
        reading_->aboutToWrite(0, area, first_->cellStore());
    else if (grid == second_)
        reading_->aboutToWrite(1, area, second_->cellStore());
}

void StaleSums::calculated(const QRegion &written)
{
    calculating_ = false;
    // An empty region, as after a fill cut short, gives no rectangles, and then each sum that is
    // not empty is stale.
    setReading(std::make_shared<Reading>(std::vector<QRect>(written.begin(), written.end())));
}

bool StaleSums::readsAsNow(const Reading &earlier) const
{
    // The written areas must match too: the same addends summed over a smaller area leave fewer
    // sums current.
    return earlier.written() == reading_->written() && earlier.unchanged(first_->cellStore(), second_->cellStore());
}

void StaleSums::setReading(std::shared_ptr<Reading> reading)
{
    Q_ASSERT(reading != nullptr);
    reading_ = std::move(reading);
    // A different reading can change marks where no cell changed, so no model signal would bring
    // this look about.
    lookAgainAt(QRect(0, 0, sum_->ColCount(), sum_->RowCount()));
}

void StaleSums::beginStep()
{
    stepBegan_ = reading_;
    stepBeganBytes_ = reading_->bytes();
}

std::size_t StaleSums::endStep(bool cellsWritten)
{
    const std::shared_ptr<Reading> began = std::move(stepBegan_);
    // Reading the same numbers again still makes a new Reading object, and the history compares
    // readings by pointer. Only with the old pointer back do the states before and after compare
    // equal.
    if (!cellsWritten && reading_ != began && readsAsNow(*began))
        setReading(began);
    // An old reading that grew from 400 to 1000 bytes during the step counts 600; a new one of
    // 1000 bytes counts in full.
    return reading_->bytes() - (reading_ == began ? stepBeganBytes_ : 0);
}

void StaleSums::markStale(int column, int top, int rows, std::uint8_t *marks) const
{
    // Stale unless the last Расчет wrote it, and then only if an addend changed since.
    std::fill_n(marks, rows, std::uint8_t{1});
    // With QRect(0, 0, 3, 5) written, a query for column 2, top 3, rows 4 meets it in rows 3 and
    // 4: marks[0] and marks[1] become 0, while marks[2] and marks[3] stay 1.
    for (const QRect &written : reading_->written()) {
        if (const QRect run = written & QRect(column, top, 1, rows); !run.isEmpty())
            std::fill_n(marks + (run.top() - top), run.height(), std::uint8_t{0});
    }
    // Has to follow the clearing above, which would otherwise wipe out the changed addends found
    // here.
    reading_->markChanged(0, column, top, rows, first_->cellStore(), marks);
    reading_->markChanged(1, column, top, rows, second_->cellStore(), marks);
    // No sum is never stale.
    sum_->cellStore().unmarkEmpty(column, top, rows, marks);
}

bool StaleSums::isStale(int column, int row) const
{
    std::uint8_t stale = 0;
    markStale(column, row, 1, &stale);
    return stale != 0;
}

bool StaleSums::any()
{
    // The queued look may not have run yet, and the count would then be older than the grids.
    if (lookPending_)
        recount();
    return staleCount_ > 0;
}

// Looked at once the change is over, so that a step writing three grids, or
// writing them cell by cell, costs one look at what it wrote.
void StaleSums::lookAgainAt(QRect area)
{
    // The union is a bounding rectangle: changes at (0, 0) and (3, 2) make the next look cover 4
    // columns by 3 rows.
    toLookAt_ |= area;
    if (lookPending_)
        return;
    lookPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // any() may have taken the look in the meantime, which clears the flag.
            if (lookPending_)
                recount();
        },
        Qt::QueuedConnection);
}

void StaleSums::recount()
{
    // Cleared before looking, so that a change reported from here on queues a look of its own.
    lookPending_ = false;
    const QSize shown(sum_->ColCount(), sum_->RowCount());
    bool redrawAll = false;
    // stale_ is laid out by the old height, so after a resize its marks cannot be matched to cells
    // and are started afresh.
    if (shown != counted_) {
        counted_ = shown;
        stale_.assign(static_cast<std::size_t>(shown.width()) * static_cast<std::size_t>(shown.height()), 0);
        staleCount_ = 0;
        toLookAt_ = QRect(QPoint(0, 0), shown);
        redrawAll = true;
    }
    // stale_ has entries only for shown cells. With nothing in common the result is a null
    // rectangle whose right edge is -1, and the loop is not entered.
    const QRect area = toLookAt_ & QRect(QPoint(0, 0), shown);
    toLookAt_ = {};
    std::vector<std::uint8_t> now(static_cast<std::size_t>(std::max(area.height(), 0)));
    QRect redraw;
    for (int column = area.left(); column <= area.right(); ++column) {
        markStale(column, area.top(), area.height(), now.data());

        // Columns lie one after another: at height 5, column 2 from row 1 starts at index 11.
        const auto was = stale_.begin()
                         + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(column)
                                                           * static_cast<std::size_t>(shown.height())
                                                       + static_cast<std::size_t>(area.top()));
        const auto from = std::mismatch(now.begin(), now.end(), was).first;
        if (from == now.end())
            continue;
        // Searching from the end finds the last difference. With the area's top at 4, old marks 0
        // 0 0 0 0 and new marks 0 1 0 1 0, the first is at 1 and the end at 4, so rows 5 to 7 are
        // redrawn.
        const auto last = std::mismatch(now.rbegin(), now.rend(), std::make_reverse_iterator(was + area.height()));
        redraw |= QRect(column, area.top() + static_cast<int>(from - now.begin()), 1,
                        static_cast<int>(now.rend() - last.first) - static_cast<int>(from - now.begin()));
        // Must be summed before the copy below overwrites the old marks. Swapping this run's share
        // keeps the total right without going over the whole grid.
        const auto before = std::accumulate(was, was + area.height(), std::size_t{0});
        staleCount_ = staleCount_ - before + std::accumulate(now.begin(), now.end(), std::size_t{0});
        std::copy(now.begin(), now.end(), was);
    }
    sum_->redrawDimming(redrawAll ? QRect(QPoint(0, 0), shown) : redraw);
    if (const bool stale = staleCount_ > 0; stale != noted_) {
        noted_ = stale;
        sum_->setToolTip(stale ? note() : QString());
        sum_->setAccessibleDescription(stale ? note() : QString());
    }
}
