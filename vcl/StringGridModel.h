#pragma once

#include "rtl/CellStore.h"

#include <QAbstractTableModel>
#include <QRect>

#include <cstdint>
#include <functional>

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
        store_.setNumber(column, row, value);
        changed(column, row, column, row);
    }
    [[nodiscard]] std::int32_t toInt(int column, int row) const { return store_.toInt(column, row); }
    [[nodiscard]] const CellStore &cells() const { return store_; }
    void setBlock(QPoint at, const CellBlock &block);

    // Where text typed into a cell goes, instead of straight into the cell.
    using EditHandler = std::function<void(int column, int row, const QString &text)>;
    void setEditHandler(EditHandler handler) { editHandler_ = std::move(handler); }

    // Cells that show what no longer holds: the delegate draws them dimmed, and
    // a screen reader hears `description` as theirs. The test is asked as each
    // cell is drawn or read, so it is never out of date with what it looks at;
    // redrawDimming() tells the view when its answer has changed.
    static constexpr int DimmedRole = Qt::UserRole;
    using DimTest = std::function<bool(int column, int row)>;
    void setDimming(DimTest test, const QString &description);
    void redrawDimming(QRect area);

    [[nodiscard]] bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    void setColumnCount(int count);
    void setRowCount(int count);

    // Between these, written cells are announced to the view once, as one
    // block, instead of one by one. Calls may nest.
    void beginBatch() { ++batchDepth_; }
    void endBatch();

private:
    void changed(int left, int top, int right, int bottom)
    {
        if (batchDepth_ > 0)
            batchChanged_ = true;
        else
            announce(left, top, right, bottom);
    }
    void announce(int left, int top, int right, int bottom);

    CellStore store_;
    int columns_;
    int rows_;
    bool editable_ = false;
    EditHandler editHandler_;
    DimTest dimmed_;
    QString dimmedDescription_;
    int batchDepth_ = 0;
    bool batchChanged_ = false;
};
