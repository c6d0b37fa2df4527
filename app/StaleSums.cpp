#include "app/StaleSums.h"

#include "vcl/TStringGrid.h"

#include <QRegion>

#include <algorithm>
#include <iterator>
#include <numeric>

bool StaleSums::Reading::wrote(int column, int row) const
{
    return std::any_of(written.begin(), written.end(),
                       [column, row](const QRect &area) { return area.contains(column, row); });
}

std::size_t StaleSums::Reading::bytes() const
{
    return sizeof(Reading) + written.capacity() * sizeof(QRect) + first.cells.bytes() + second.cells.bytes();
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
                        changed(QRect(QPoint(topLeft.column(), topLeft.row()),
                                      QPoint(bottomRight.column(), bottomRight.row())));
                });
    }
    // The grids share one size: the sum grid's tells when the shown cells change.
    const auto resized = [this] { changed(QRect(0, 0, sum_->ColCount(), sum_->RowCount())); };
    const QAbstractItemModel *sums = sum_->model();
    connect(sums, &QAbstractItemModel::rowsInserted, this, resized);
    connect(sums, &QAbstractItemModel::rowsRemoved, this, resized);
    connect(sums, &QAbstractItemModel::columnsInserted, this, resized);
    connect(sums, &QAbstractItemModel::columnsRemoved, this, resized);
    connect(sums, &QAbstractItemModel::modelReset, this, resized);
    sum_->setDimming([this](int column, int row) { return isStale(column, row); }, note());
    recount();
}

QString StaleSums::note()
{
    return QStringLiteral("Сумма устарела: нажмите Расчет");
}

void StaleSums::calculated(const QRegion &written)
{
    // The same reading again is kept as it is: a Расчет that changes nothing
    // leaves the window as it found it.
    const auto unchanged = [&written](const TStringGrid *grid, const CellBlock &read) {
        return std::all_of(written.begin(), written.end(), [&](const QRect &area) {
            return grid->cellStore().holds(area.topLeft(), read.cells.copy(area));
        });
    };
    if (std::equal(written.begin(), written.end(), reading_->written.begin(), reading_->written.end())
        && unchanged(first_, reading_->first) && unchanged(second_, reading_->second))
        return;
    auto reading = std::make_shared<Reading>();
    reading->written.assign(written.begin(), written.end());
    if (!written.isEmpty()) {
        const QRect read(0, 0, written.boundingRect().right() + 1, written.boundingRect().bottom() + 1);
        reading->first = first_->Block(read);
        reading->second = second_->Block(read);
    }
    setReading(std::move(reading));
}

void StaleSums::setReading(std::shared_ptr<const Reading> reading)
{
    Q_ASSERT(reading != nullptr);
    reading_ = std::move(reading);
    changed(QRect(0, 0, sum_->ColCount(), sum_->RowCount()));
}

bool StaleSums::isStale(int column, int row) const
{
    if (sum_->cellStore().isEmpty(column, row))
        return false;
    if (!reading_->wrote(column, row))
        return true;
    return !first_->cellStore().sameCell(column, row, reading_->first.cells)
           || !second_->cellStore().sameCell(column, row, reading_->second.cells);
}

bool StaleSums::any()
{
    if (lookPending_)
        recount();
    return staleCount_ > 0;
}

// Looked at once the change is over, so that a step writing three grids, or
// writing them cell by cell, costs one look at what it wrote.
void StaleSums::changed(QRect area)
{
    toLookAt_ |= area;
    if (lookPending_)
        return;
    lookPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (lookPending_)
                recount();
        },
        Qt::QueuedConnection);
}

void StaleSums::recount()
{
    lookPending_ = false;
    const QSize shown(sum_->ColCount(), sum_->RowCount());
    bool redrawAll = false;
    if (shown != counted_) {
        counted_ = shown;
        stale_.assign(static_cast<std::size_t>(shown.width()) * static_cast<std::size_t>(shown.height()), 0);
        staleCount_ = 0;
        toLookAt_ = QRect(QPoint(0, 0), shown);
        redrawAll = true;
    }
    const QRect area = toLookAt_ & QRect(QPoint(0, 0), shown);
    toLookAt_ = {};
    // isStale() a column at a time, over the stores' cells as they lie.
    std::vector<std::uint8_t> now(static_cast<std::size_t>(std::max(area.height(), 0)));
    QRect redraw;
    for (int column = area.left(); column <= area.right(); ++column) {
        std::fill(now.begin(), now.end(), std::uint8_t{1});
        for (const QRect &written : reading_->written) {
            const QRect rows = written & QRect(column, area.top(), 1, area.height());
            std::fill_n(now.begin() + rows.top() - area.top(), std::max(rows.height(), 0), std::uint8_t{0});
        }
        first_->cellStore().markDifferent(column, area.top(), area.height(), reading_->first.cells, now.data());
        second_->cellStore().markDifferent(column, area.top(), area.height(), reading_->second.cells, now.data());
        sum_->cellStore().unmarkEmpty(column, area.top(), area.height(), now.data());

        const auto was = stale_.begin()
                         + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(column)
                                                           * static_cast<std::size_t>(shown.height())
                                                       + static_cast<std::size_t>(area.top()));
        const auto [from, to] = std::mismatch(now.begin(), now.end(), was);
        if (from == now.end())
            continue;
        const auto last = std::mismatch(now.rbegin(), now.rend(), std::make_reverse_iterator(was + area.height()));
        redraw |= QRect(column, area.top() + static_cast<int>(from - now.begin()), 1,
                        static_cast<int>(now.rend() - last.first) - static_cast<int>(from - now.begin()));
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
