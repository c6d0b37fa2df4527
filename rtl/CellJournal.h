#pragma once

#include "rtl/CellStore.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

// What a store's cells held before a step wrote over them: each cell kept
// once, when the step first writes it, in the store's own form (a small
// number in one byte). Exchanging the journal with the store undoes the step;
// the journal then holds what the step wrote, and exchanging again redoes it.
class CellJournal
{
public:
    // Before `area` of `store` is written: keeps each of its cells not kept yet.
    void keep(const CellStore &store, QRect area);
    void keep(const CellStore &store, int column, int row)
    {
        const std::size_t cell = saved_.indexOf(column - origin_.x(), row - origin_.y());
        if (cell == CellStore::npos || saved_.codes_[cell] == CellStore::Unkept)
            keep(store, QRect(column, row, 1, 1));
    }
    // The step is over: the journal gives back the room it took to grow in,
    // and lays its texts end to end, so that dropping it frees a few blocks
    // rather than a block or two a text.
    void close();

    // Whether some kept cell holds another text in the store now; asked
    // before the journal is closed.
    [[nodiscard]] bool changes(const CellStore &store) const;
    // Swaps each kept cell with the store's.
    void exchange(CellStore &store);

    // The smallest rectangle around the kept cells; empty when none is.
    [[nodiscard]] QRect area() const { return box_; }
    [[nodiscard]] std::size_t bytes() const;

private:
    // Room for `area` beside what is kept, grown ahead along a column or a row
    // so that writing cell by cell does not move the journal each time; to the
    // right at once as far as the store reaches, as a fill writes column by column.
    void makeRoom(QRect area, const CellStore &store);
    void relocate(QRect to);
    [[nodiscard]] QRect room() const { return {origin_, QSize(saved_.columns_, saved_.rows_)}; }
    void keepNew(const CellStore &store, QRect area);
    // A step that wrote only over empty cells, as a paste into new rows, keeps
    // no byte for them: an empty journal over its area stands for them all.
    void dropIfAllEmpty();
    [[nodiscard]] bool keptAllEmpty() const { return saved_.columns_ == 0 && !box_.isEmpty(); }

    void pack();
    void unpack();
    [[nodiscard]] bool columnChanges(const CellStore &store, int column) const;
    void exchangeColumn(CellStore &store, int column, bool texts);

    // One cell lifted out of a store, with what it holds besides its code.
    struct LooseCell
    {
        std::uint8_t code = 0;
        std::int32_t wide = 0;
        QString text;
    };
    [[nodiscard]] static LooseCell take(CellStore &from, int column, int row);
    static void put(CellStore &into, int column, int row, LooseCell cell);

    // Texts laid end to end, by the saved cell they belong to; while there
    // are any, the saved cells hold no text of their own.
    struct PackedText
    {
        std::uint64_t key = 0;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<PackedText> packed_;
    QString packedChars_;

    QRect box_;
    // Where the saved cells' (0, 0) lies in the store.
    QPoint origin_;
    CellStore saved_{CellStore::Unkept};
};
