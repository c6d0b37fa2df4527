#include "vcl/TStringGrid.h"

#include "rtl/CellStore.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr int DefaultCount = 5;
// A 64 x 24 pixel cell plus the 1-pixel grid line the view draws inside each section.
constexpr int ColumnPitch = 65;
constexpr int RowPitch = 25;

} // namespace

class StringGridModel final : public QAbstractTableModel
{
public:
    explicit StringGridModel(QObject *parent)
        : QAbstractTableModel(parent)
    {
    }

    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : columns_;
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_;
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return store_.text(index.column(), index.row());
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || !editable_)
            return false;
        setText(index.column(), index.row(), value.toString());
        return true;
    }

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (editable_)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    [[nodiscard]] QString text(int column, int row) const { return store_.text(column, row); }

    void setText(int column, int row, const QString &text)
    {
        store_.setText(column, row, text);
        if (column < columns_ && row < rows_) {
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
        }
    }

    [[nodiscard]] bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    void setColumnCount(int count)
    {
        count = std::max(count, 1);
        if (count > columns_) {
            beginInsertColumns({}, columns_, count - 1);
            columns_ = count;
            endInsertColumns();
        } else if (count < columns_) {
            beginRemoveColumns({}, count, columns_ - 1);
            columns_ = count;
            endRemoveColumns();
        }
    }

    void setRowCount(int count)
    {
        count = std::max(count, 1);
        if (count > rows_) {
            beginInsertRows({}, rows_, count - 1);
            rows_ = count;
            endInsertRows();
        } else if (count < rows_) {
            beginRemoveRows({}, count, rows_ - 1);
            rows_ = count;
            endRemoveRows();
        }
    }

private:
    CellStore store_;
    int columns_ = DefaultCount;
    int rows_ = DefaultCount;
    bool editable_ = false;
};

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent)
    , model_(new StringGridModel(this))
{
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(ColumnPitch);
    verticalHeader()->setDefaultSectionSize(RowPitch);
    // Tab leaves the grid for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setGoEditing(false);
}

int TStringGrid::ColCount() const
{
    return model_->columnCount();
}

void TStringGrid::setColCount(int count)
{
    model_->setColumnCount(count);
}

int TStringGrid::RowCount() const
{
    return model_->rowCount();
}

void TStringGrid::setRowCount(int count)
{
    model_->setRowCount(count);
}

QString TStringGrid::Cells(int column, int row) const
{
    return model_->text(column, row);
}

void TStringGrid::setCells(int column, int row, const QString &text)
{
    model_->setText(column, row, text);
}

bool TStringGrid::goEditing() const
{
    return model_->editable();
}

void TStringGrid::setGoEditing(bool editing)
{
    model_->setEditable(editing);
    // Typing into a cell replaces its text, as in a spreadsheet; F2 or a
    // double click edits the text in place.
    setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

// Tab in a cell editor would otherwise open the next cell's editor, trapping
// the keyboard in the grid; it commits the cell and moves on to the next control.
void TStringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool leaving = hint == QAbstractItemDelegate::EditNextItem
                         || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, leaving ? QAbstractItemDelegate::NoHint : hint);
    if (leaving)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (goEditing() && event->matches(QKeySequence::Paste)) {
        pasteAtCurrentCell();
    } else if (goEditing() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
               && event->modifiers() == Qt::NoModifier) {
        clearSelectedCells();
    } else {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The selection, or the current cell when nothing is selected.
QModelIndexList TStringGrid::selectedCells() const
{
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    return cells;
}

void TStringGrid::copySelection() const
{
    const QModelIndexList cells = selectedCells();
    if (cells.isEmpty())
        return;
    int top = cells.front().row();
    int bottom = top;
    int left = cells.front().column();
    int right = left;
    for (const QModelIndex &cell : cells) {
        top = std::min(top, cell.row());
        bottom = std::max(bottom, cell.row());
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList texts;
        for (int column = left; column <= right; ++column)
            texts << Cells(column, row);
        lines << texts.join(u'\t');
    }
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

// Fills cells rightwards and downwards from the current one; what would fall
// outside the grid is dropped rather than written to hidden cells.
void TStringGrid::pasteAtCurrentCell()
{
    const QModelIndex start = currentIndex();
    if (!start.isValid())
        return;
    QString text = QGuiApplication::clipboard()->text();
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList lines = text.split(u'\n');
    for (qsizetype line = 0; line < lines.size() && start.row() + line < RowCount(); ++line) {
        const QStringList texts = lines[line].split(u'\t');
        for (qsizetype field = 0; field < texts.size() && start.column() + field < ColCount(); ++field)
            setCells(start.column() + static_cast<int>(field), start.row() + static_cast<int>(line), texts[field]);
    }
}

void TStringGrid::clearSelectedCells()
{
    for (const QModelIndex &cell : selectedCells())
        setCells(cell.column(), cell.row(), QString());
}
