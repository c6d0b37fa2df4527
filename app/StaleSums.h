#pragma once

#include "rtl/CellJournal.h"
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
// at its place still read as the numbers that Расчет read ("05" as "5"); any
// other text in the sum grid is stale. An empty cell passes for no sum and is
// never stale.
//
// No path that changes a cell marks anything: staleness is worked out from
// the grids as they are and the reading, looked at again wherever a grid
// says its cells changed. The window's history keeps each step's reading, so
// undo and redo bring the marks back as they were at that step.
//
// Stale sums are drawn dimmed and described as stale to a screen reader;
// while any is, the sum grid's tooltip and description say so, and a screen
// reader hears it when the sum grid gets the keyboard.
class StaleSums final : public QObject
{
public:
    // What a Расчет read. The addends' cells are not copied when it reads
    // them: the grids hold them until a step writes over them, and a journal
    // of each addend keeps them first, as the history's journals keep what a
    // step wrote over. Undo and redo bring the grids back to exactly what
    // they held at a step, so whenever this reading is the window's again, a
    // cell its journals did not keep holds what it read.
    class Reading
    {
    public:
        Reading() = default;
        explicit Reading(std::vector<QRect> written);

        [[nodiscard]] const std::vector<QRect> &written() const { return written_; }
        // Before `area` of an addend (0 or 1) is written over.
        void aboutToWrite(int addend, QRect area, const CellStore &now);
        // Sets marks[i] to 1 where the addend's cell (column, top + i) no
        // longer reads as the number that was read ("05" for "5" still does).
        void markChanged(int addend, int column, int top, int rows, const CellStore &now, std::uint8_t *marks) const;
        [[nodiscard]] bool unchanged(const CellStore &first, const CellStore &second) const;
        [[nodiscard]] std::size_t bytes() const;

    private:
        std::vector<QRect> written_;
        // Each addend's cells as read, for those written over since.
        std::array<CellJournal, 2> read_;
    };

    // First addend, second addend, sum.
    StaleSums(const std::array<TStringGrid *, 3> &grids, QObject *parent);

    [[nodiscard]] static QString note();

    // Between these, Расчет writes addends that it reads afresh: nothing of
    // the last reading needs keeping. Cut short, no sum is current.
    void calculating() { calculating_ = true; }
    // Расчет has just written the sums of `written` from the addends shown now.
    void calculated(const QRegion &written);

    [[nodiscard]] const std::shared_ptr<Reading> &reading() const { return reading_; }
    void setReading(std::shared_ptr<Reading> reading);

    // Around one step of the window's history. A Расчет that read what the
    // last one did, and changed no cell, takes the earlier reading back, so
    // that it is no step. endStep() tells the bytes the step made the
    // reading take: a new reading's all, or what the old one kept since.
    void beginStep();
    [[nodiscard]] std::size_t endStep(bool cellsWritten);

    [[nodiscard]] bool isStale(int column, int row) const;
    // Whether the sum grid shows any stale sum.
    [[nodiscard]] bool any();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Before a step writes an area of an addend: what the reading needs of it is kept.
    void aboutToWrite(const TStringGrid *grid, QRect area);
    // Whether an earlier reading read what this one did, the same cells
    // holding the same. Only sound while no addend cell changed since it was
    // the window's: a Расчет's own writes are not kept.
    [[nodiscard]] bool readsAsNow(const Reading &earlier) const;
    // The rule, over a run of a column: marks[i] becomes 1 where the sum at
    // (column, top + i) is stale, 0 where it is not.
    void markStale(int column, int top, int rows, std::uint8_t *marks) const;
    void lookAgainAt(QRect area);
    void recount();
    void tellOfStaleSums();

    TStringGrid *first_;
    TStringGrid *second_;
    TStringGrid *sum_;
    std::shared_ptr<Reading> reading_ = std::make_shared<Reading>();
    bool calculating_ = false;
    // The reading a step began with, and its bytes then.
    std::shared_ptr<Reading> stepBegan_;
    std::size_t stepBeganBytes_ = 0;

    // Which shown sums were stale when last looked at, column by column, and
    // how many: what changed since is looked at again, not the whole grid.
    QSize counted_;
    std::vector<std::uint8_t> stale_;
    std::size_t staleCount_ = 0;
    QRect toLookAt_;
    bool lookPending_ = false;
    bool noted_ = false;
};
