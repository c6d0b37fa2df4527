#pragma once

#include "rtl/CellStore.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QRegion;
class TStringGrid;

// Which sums in the sum grid no longer add up the addends shown beside them.
// Each Расчет leaves a reading: the sum cells it wrote and the addends it read
// for them. A sum is current while the last Расчет wrote it and both addends
// at its place still hold what that Расчет read; any other text in the sum
// grid is stale. An empty cell passes for no sum and is never stale.
//
// Nobody tells this class that an addend changed: staleness is worked out
// from the grids as they are and the reading, so no way of changing a cell
// can leave it out. The window's history keeps each step's reading, so undo
// and redo bring the marks back as they were at that step.
//
// Stale sums are drawn dimmed and described as stale to a screen reader;
// while any is, the sum grid's tooltip and description say so.
class StaleSums final : public QObject
{
public:
    struct Reading
    {
        std::vector<QRect> written;
        // The addends' cells read, from the top-left cell on.
        CellBlock first;
        CellBlock second;

        [[nodiscard]] bool wrote(int column, int row) const;
        [[nodiscard]] std::size_t bytes() const;
    };

    // First addend, second addend, sum.
    StaleSums(const std::array<TStringGrid *, 3> &grids, QObject *parent);

    [[nodiscard]] static QString note();

    // Расчет has just written the sums of `written` from the addends shown now.
    void calculated(const QRegion &written);
    [[nodiscard]] const std::shared_ptr<const Reading> &reading() const { return reading_; }
    void setReading(std::shared_ptr<const Reading> reading);

    [[nodiscard]] bool isStale(int column, int row) const;
    // Whether the sum grid shows any stale sum.
    [[nodiscard]] bool any();

private:
    void changed(QRect area);
    void recount();

    TStringGrid *first_;
    TStringGrid *second_;
    TStringGrid *sum_;
    std::shared_ptr<const Reading> reading_ = std::make_shared<const Reading>();

    // Which shown sums were stale when last looked at, column by column, and
    // how many: what changed since is looked at again, not the whole grid.
    QSize counted_;
    std::vector<std::uint8_t> stale_;
    std::size_t staleCount_ = 0;
    QRect toLookAt_;
    bool lookPending_ = false;
    bool noted_ = false;
};
