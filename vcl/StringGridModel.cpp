/*
 * Serves a grid's cells to Qt's views from a store that may hold more than the visible size, and
 * reports writes and resizes back to them. A write first passes aboutToWrite(), which saves the
 * old contents in the open step, then changes the store, then goes through cellsWritten(), which
 * emits at once or waits for the batch to end. beginStep() and endStep() bracket the changes that
 * make up one GridChange, and exchange() later swaps that change with the live grid.
 */
#include "vcl/StringGridModel.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int DefaultCount = 5;

// Painting lays out every character it is handed, some 2 µs each on every
// repaint; a 64-pixel cell shows a few dozen at most and elides the rest the
// same way whether it is handed this many or a million.
constexpr qsizetype ShownCharacters = 256;

// A screen reader user hears no more of a text than a tooltip shows.
constexpr qsizetype SpokenCharacters = 100;

QString beginning(const QString &text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    // A cut must not split a surrogate pair. With a limit of 256, a high surrogate at position 255
    // would lose its partner at 256, so only 255 units are kept.
    const qsizetype cut = text.at(characters - 1).isHighSurrogate() ? characters - 1 : characters;
    return QStringView(text).left(cut).toString();
}

QString shownPart(const QString &text)
{
    return beginning(text, ShownCharacters);
}

} // namespace

StringGridModel::StringGridModel(QObject *parent)
    : QAbstractTableModel(parent)
    , columns_(DefaultCount)
    , rows_(DefaultCount)
{
    store_.reserve(columns_, rows_);
}

int StringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

int StringGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

QVariant StringGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return shownPart(store_.text(index.column(), index.row()));
    if (role == Qt::EditRole)
        return store_.text(index.column(), index.row());
    // The test is a caller's function, so it runs only for the three roles that need its answer;
    // display and edit text never wait for it.
    const bool dimmed = (role == Qt::AccessibleTextRole || role == DimmedRole || role == Qt::AccessibleDescriptionRole)
                        && dimmed_ && dimmed_(index.column(), index.row());
    // Comes before the empty check below, so that a dimmed empty cell is read as "пусто" followed
    // by the mark.
    if (role == Qt::AccessibleTextRole && dimmed)
        return spokenText(store_.text(index.column(), index.row())) + QStringLiteral(", ") + dimmedMark_;
    // Screen readers say an empty name as nothing: a row read out would skip the cell.
    if (role == Qt::AccessibleTextRole && store_.isEmpty(index.column(), index.row()))
        return spokenText({});
    if (role == DimmedRole)
        return dimmed;
    if (role == Qt::AccessibleDescriptionRole && dimmed)
        return dimmedDescription_;
    // Where the pointer is, in a matrix too big to count cells by eye.
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Строка %1, столбец %2").arg(index.row() + 1).arg(index.column() + 1);
    return {};
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return (orientation == Qt::Horizontal ? QStringLiteral("Столбец %1") : QStringLiteral("Строка %1"))
        .arg(section + 1);
}

QString StringGridModel::spokenText(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("пусто");
    if (text.size() <= SpokenCharacters)
        return text;
    return beginning(text, SpokenCharacters) + u'…';
}

bool StringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !editable_)
        return false;
    // The handler decides what becomes of the text, so true here means that the edit was passed
    // on, not that the cell now holds it.
    if (editHandler_)
        editHandler_(index.column(), index.row(), value.toString());
    else
        setText(index.column(), index.row(), value.toString());
    return true;
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (editable_)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void StringGridModel::setText(int column, int row, const QString &text)
{
    aboutToWrite(column, row);
    store_.setText(column, row, text);
    cellsWritten(column, row, column, row);
}

void StringGridModel::setDimming(DimTest test, const QString &mark, const QString &description)
{
    dimmed_ = std::move(test);
    dimmedMark_ = mark;
    dimmedDescription_ = description;
    redrawDimming(QRect(0, 0, columns_, rows_));
}

void StringGridModel::redrawDimming(QRect area)
{
    // index() gives an invalid index outside the visible size, so the area is clipped before its
    // corners are looked up.
    area &= QRect(0, 0, columns_, rows_);
    if (!area.isEmpty())
        emit dataChanged(index(area.top(), area.left()), index(area.bottom(), area.right()),
                         {DimmedRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
}

void StringGridModel::setBlock(QPoint at, const CellBlock &block)
{
    aboutToWrite(block.area(at));
    store_.paste(at, block);
    // Corners are inclusive: a block 3 columns wide placed at column 2 ends at column 4.
    cellsWritten(at.x(), at.y(), at.x() + block.columns - 1, at.y() + block.rows - 1);
}

void StringGridModel::setNumbers(int column, int top, std::span<const std::int32_t> values)
{
    const auto rows = static_cast<int>(values.size());
    aboutToWrite(QRect(column, top, 1, rows));
    store_.setNumbers(column, top, values);
    cellsWritten(column, top, column, top + rows - 1);
}

void StringGridModel::aboutToWrite(QRect area)
{
    if (!step_) {
        if (recorded_)
            throw std::logic_error("a grid's cells were written outside any step of its history");
        return;
    }
    // An empty span given to setNumbers() makes an area of height 0; neither the watcher nor the
    // journal hears of it.
    if (area.isEmpty())
        return;
    if (writeWatcher_)
        writeWatcher_(area);
    step_->cells.keep(store_, area);
}

void StringGridModel::aboutToResize()
{
    if (!step_) {
        if (recorded_)
            throw std::logic_error("a grid was resized outside any step of its history");
        return;
    }
    // Only the first resize in a step records the size, so going from 5 to 7 to 9 columns still
    // undoes to 5.
    if (!step_->size)
        step_->size = QSize(columns_, rows_);
}

void StringGridModel::beginStep()
{
    if (step_)
        throw std::logic_error("a grid's step began inside another");
    step_.emplace();
}

GridChange StringGridModel::endStep()
{
    if (!step_)
        throw std::logic_error("a grid's step ended that never began");
    GridChange change = std::move(*step_);
    // The step is closed before its contents are compared, and moving from an optional does not
    // empty it, hence the explicit reset.
    step_.reset();
    // Cells written with what they already held, and a size set back, change nothing.
    if (change.cells.changes(store_))
        change.cells.close();
    else
        change.cells = {};
    if (change.size == QSize(columns_, rows_))
        change.size.reset();
    return change;
}

void StringGridModel::exchange(GridChange &change)
{
    change.cells.exchange(store_);
    // Calls the inner resize functions because the public setters would go through
    // aboutToResize(), which throws outside a step when writes are recorded. Storing the present
    // size in the change lets the next call reverse this one.
    if (change.size) {
        const QSize now(columns_, rows_);
        resizeColumns(change.size->width());
        resizeRows(change.size->height());
        change.size = now;
    }
    const QRect area = change.cells.area();
    cellsWritten(area.left(), area.top(), area.right(), area.bottom());
}

void StringGridModel::setColumnCount(int count)
{
    // Compares the count as it will be applied: asking for 0 columns of a one-column grid changes
    // nothing and needs no step.
    if (std::max(count, 1) != columns_)
        aboutToResize();
    resizeColumns(count);
}

void StringGridModel::setRowCount(int count)
{
    if (std::max(count, 1) != rows_)
        aboutToResize();
    resizeRows(count);
}

// The store keeps room for every visible cell, so writing the visible area never regrows it.
void StringGridModel::resizeColumns(int count)
{
    count = std::max(count, 1);
    if (count > columns_) {
        // Room is made before the insertion is announced, so an exception here would leave no
        // insertion half done. Growing from 5 to 8 then announces columns 5 to 7.
        store_.reserve(count, rows_);
        beginInsertColumns({}, columns_, count - 1);
        columns_ = count;
        endInsertColumns();
    } else if (count < columns_) {
        // Only the visible count shrinks; the store keeps the hidden texts, which reappear when
        // the grid grows again.
        beginRemoveColumns({}, count, columns_ - 1);
        columns_ = count;
        endRemoveColumns();
    }
}

void StringGridModel::resizeRows(int count)
{
    count = std::max(count, 1);
    if (count > rows_) {
        store_.reserve(columns_, count);
        beginInsertRows({}, rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count < rows_) {
        beginRemoveRows({}, count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
}

void StringGridModel::endBatch()
{
    // Only the outermost call reports, and only if something was written. The exact areas were not
    // kept, so the notice covers the whole visible grid.
    if (--batchDepth_ > 0 || !batchWritten_)
        return;
    batchWritten_ = false;
    emitDataChanged(0, 0, columns_ - 1, rows_ - 1);
}

// Hidden cells need no notice: the view asks for them when they are shown again.
void StringGridModel::emitDataChanged(int left, int top, int right, int bottom)
{
    // Writes may reach past the visible size. In a 5 by 5 grid, columns 3 to 7 are reported as 3
    // to 4, and columns 6 to 7 not at all.
    right = std::min(right, columns_ - 1);
    bottom = std::min(bottom, rows_ - 1);
    if (left <= right && top <= bottom)
        emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
}
