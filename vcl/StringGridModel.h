#pragma once

#include "rtl/CellJournal.h"
#include "rtl/CellStore.h"

#include <QAbstractTableModel>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// What one step of a history changed in a grid: the cells it wrote as they
// were, and its size before; once undone, the same as they were after it.
struct GridChange
{
    CellJournal cells;
    std::optional<QSize> size;

    [[nodiscard]] bool isEmpty() const { return cells.area().isEmpty() && !size; }
    [[nodiscard]] std::size_t bytes() const { return sizeof(GridChange) + cells.bytes(); }
};

// The cells a grid shows: its visible size over a store that also keeps the
// texts of hidden cells. Texts are made only for the cells the view asks for.
// A cell's display text is the beginning of a long text, as much as any cell
// can show; its edit text is the whole.
class StringGridModel final : public QAbstractTableModel
{
public:
    explicit StringGridModel(QObject *parent);

    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    // The headers are hidden; screen readers still read these names out.
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A cell's text as a screen reader says it: "пусто" for none, where it
    // would otherwise say nothing at all, and of a long text its beginning.
    [[nodiscard]] static QString spokenText(const QString &text);

    [[nodiscard]] QString text(int column, int row) const { return store_.text(column, row); }
    void setText(int column, int row, const QString &text);
    void setNumber(int column, int row, std::int32_t value)
    {
        aboutToWrite(column, row);
        store_.setNumber(column, row, value);
        cellsWritten(column, row, column, row);
    }
    void setNumbers(int column, int top, std::span<const std::int32_t> values);
    [[nodiscard]] std::int32_t toInt(int column, int row) const { return store_.toInt(column, row); }
    [[nodiscard]] const CellStore &cells() const { return store_; }
    void setBlock(QPoint at, const CellBlock &block);

    // With writes recorded, every write to the cells or the size must come
    // inside a step, which keeps what it overwrites; one outside any step
    // throws std::logic_error, whatever the build.
    void setRecorded(bool recorded) { recorded_ = recorded; }
    void beginStep();
    [[nodiscard]] GridChange endStep();
    // Undoes the change, or redoes it once undone.
    void exchange(GridChange &change);
    // Told of each area before a step writes it.
    using WriteWatcher = std::function<void(QRect area)>;
    void setWriteWatcher(WriteWatcher watcher) { writeWatcher_ = std::move(watcher); }

    // Where text typed into a cell goes, instead of straight into the cell.
    using EditHandler = std::function<void(int column, int row, const QString &text)>;
    void setEditHandler(EditHandler handler) { editHandler_ = std::move(handler); }

    // Cells that show what no longer holds: the delegate draws them dimmed, a
    // screen reader hears `mark` after each one's text (so that a row read
    // aloud carries it on the right cell) and `description` as theirs. The test is asked as each
    // cell is drawn or read, so it is never out of date with what it looks at;
    // redrawDimming() tells the view when its answer has changed.
    static constexpr int DimmedRole = Qt::UserRole;
    using DimTest = std::function<bool(int column, int row)>;
    void setDimming(DimTest test, const QString &mark, const QString &description);
    void redrawDimming(QRect area);

    [[nodiscard]] bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    void setColumnCount(int count);
    void setRowCount(int count);

    // Between these, written cells are told to the views once, as one
    // block, instead of one by one. Calls may nest.
    void beginBatch() { ++batchDepth_; }
    void endBatch();

private:
    void aboutToWrite(QRect area);
    void aboutToWrite(int column, int row)
    {
        if (step_ && !writeWatcher_)
            step_->cells.keep(store_, column, row);
        else
            aboutToWrite(QRect(column, row, 1, 1));
    }
    void aboutToResize();
    void resizeColumns(int count);
    void resizeRows(int count);
    void cellsWritten(int left, int top, int right, int bottom)
    {
        if (batchDepth_ > 0)
            batchWritten_ = true;
        else
            emitDataChanged(left, top, right, bottom);
    }
    void emitDataChanged(int left, int top, int right, int bottom);

    CellStore store_;
    int columns_;
    int rows_;
    bool editable_ = false;
    EditHandler editHandler_;
    DimTest dimmed_;
    QString dimmedMark_;
    QString dimmedDescription_;
    int batchDepth_ = 0;
    bool batchWritten_ = false;
    bool recorded_ = false;
    std::optional<GridChange> step_;
    WriteWatcher writeWatcher_;
};
