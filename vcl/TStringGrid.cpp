#include "vcl/TStringGrid.h"

#include "vcl/GridLines.h"
#include "vcl/SpokenNotice.h"
#include "vcl/StringGridDelegate.h"
#include "vcl/TApplication.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// A 64 x 24 pixel cell plus the 1-pixel grid line the view draws inside each section.
constexpr int ColumnPitch = 65;
constexpr int RowPitch = 25;

} // namespace

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent)
    , model_(new StringGridModel(this))
    , delegate_(new StringGridDelegate(this))
{
    // The headers are set up before the model comes: hidden, they need not
    // lay out their labels to size themselves, which costs the window's start.
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(0);
    }
    horizontalHeader()->setDefaultSectionSize(ColumnPitch);
    verticalHeader()->setDefaultSectionSize(RowPitch);
    setModel(model_);
    setItemDelegate(delegate_);
    setStyle(GridLines::style());
    // The view keeps its lines' room; GridLines draws them.
    setGridStyle(Qt::NoPen);
    // Tab leaves the grid for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setGoEditing(false);
}

// Qt tells a screen reader of the current cell only when it changes; a user
// coming back to the grid (by Tab, a click, or from a box, menu or dialog)
// would hear just the table. Say which cell has the keyboard, once Qt has
// announced the grid itself, which it does after this event.
void TStringGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (QAccessible::isActive() || !returnNote_.isEmpty())
        QMetaObject::invokeMethod(this, &TStringGrid::tellOfCurrentCell, Qt::QueuedConnection);
}

void TStringGrid::tellOfCurrentCell()
{
    // Said on this return or never: a later one is about something else.
    const QString note = std::exchange(returnNote_, QString());
    if (!hasFocus() || !currentIndex().isValid())
        return;
    if (QAccessible::isActive())
        tellOfCell(currentIndex(), QAccessible::Focus);
    if (!note.isEmpty())
        say(note);
}

// Qt's table view lists every cell of a changed selection to tell a screen
// reader of its first one: a million for a whole grid, as undo selects it.
// The same news, taken from the ranges.
void TStringGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (QAccessible::isActive()) {
        tellSelection(selected, QAccessible::SelectionAdd);
        tellSelection(deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call)
}

void TStringGrid::tellSelection(const QItemSelection &ranges, QAccessible::Event change)
{
    if (!ranges.isEmpty() && ranges.constFirst().isValid())
        tellOfCell(ranges.constFirst().topLeft(), change);
}

// By the cell's own accessible child, whose number Qt's table counts in its own way.
void TStringGrid::tellOfCell(const QModelIndex &index, QAccessible::Event change)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *cells = table != nullptr ? table->tableInterface() : nullptr;
    if (QAccessibleInterface *cell = cells != nullptr ? cells->cellAt(index.row(), index.column()) : nullptr) {
        QAccessibleEvent event(this, change);
        event.setChild(table->indexOfChild(cell));
        QAccessible::updateAccessibility(&event);
    }
}

void TStringGrid::sayOnReturn(const QString &text)
{
    returnNote_ = text;
    if (hasFocus())
        QMetaObject::invokeMethod(this, &TStringGrid::tellOfCurrentCell, Qt::QueuedConnection);
}

QString TStringGrid::CellPlace(int column, int row) const
{
    return QStringLiteral("%1, строка %2, столбец %3").arg(accessibleName()).arg(row + 1).arg(column + 1);
}

QString TStringGrid::CellDescription(int column, int row) const
{
    const QString text = Cells(column, row);
    if (text.isEmpty())
        return CellPlace(column, row) + QStringLiteral(", пустая ячейка");
    return CellPlace(column, row) + QStringLiteral(": ") + StringGridModel::spokenText(text);
}

// The lines are ours: see GridLines.
void TStringGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    GridLines::draw(*this, QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor,
                                                                                   &option, this))));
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

void TStringGrid::BeginUpdate()
{
    model_->beginBatch();
}

void TStringGrid::EndUpdate()
{
    model_->endBatch();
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

// Made when first needed; a child of the grid, so no control of the window.
void TStringGrid::say(const QString &text)
{
    if (notice_ == nullptr)
        notice_ = new SpokenNotice(this);
    notice_->say(text);
}

void TStringGrid::commitEdit()
{
    if (state() == EditingState)
        delegate_->commitAndClose();
}

void TStringGrid::FocusCell(int column, int row)
{
    const QModelIndex cell = model_->index(row, column);
    setCurrentIndex(cell);
    scrollTo(cell);
    setFocus();
}

void TStringGrid::SelectBlock(QRect block)
{
    const QModelIndex first = model_->index(block.top(), block.left());
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, model_->index(block.bottom(), block.right())),
                             QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
    setFocus();
}

void TStringGrid::ScrollTogether(TStringGrid *one, TStringGrid *other)
{
    for (auto [from, to] : {std::pair{one, other}, std::pair{other, one}}) {
        connect(from->horizontalScrollBar(), &QScrollBar::valueChanged, to->horizontalScrollBar(),
                &QScrollBar::setValue);
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
                &QScrollBar::setValue);
    }
}

// Typing opens a cell in entry, F2 or a double click in edit, where the text
// stays as it was with the cursor at its end rather than all selected.
bool TStringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool entry = trigger == AnyKeyPressed;
    // An editor holds only so much: a longer text opened in place would come
    // back cut short. Typing still replaces it.
    const bool inPlace = trigger == DoubleClicked || trigger == EditKeyPressed || trigger == SelectedClicked;
    if (inPlace && editTriggers().testFlag(trigger) && index.isValid()) {
        const qsizetype length = model_->text(index.column(), index.row()).size();
        if (length > StringGridDelegate::EditorCharacters) {
            TApplication::ShowException(QStringLiteral("Текст ячейки слишком длинный, чтобы править его на месте "
                                                       "(всего знаков: %1): его можно заменить, начав ввод, "
                                                       "скопировать или вырезать")
                                            .arg(length));
            return false;
        }
    }
    if (trigger != NoEditTriggers && trigger != CurrentChanged)
        delegate_->setEntry(entry);
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && !entry && delegate_->openEditor() != nullptr) {
        delegate_->openEditor()->deselect();
        // With nothing selected a screen reader reads no text: say it, after
        // the editor's own announcement.
        QMetaObject::invokeMethod(
            this, [this, text = StringGridModel::spokenText(Cells(index.column(), index.row()))] { say(text); },
            Qt::QueuedConnection);
    }
    return opened;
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
        moveVertically((event->modifiers() & Qt::ShiftModifier) != 0 ? -1 : 1);
        event->accept();
        return;
    }
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (!goEditing() && !command && !event->text().isEmpty() && event->text().front().isPrint())
        emit typingRefused();
    QTableView::keyPressEvent(event);
}

// Enter's move: down or up a row, staying put at the edge.
void TStringGrid::moveVertically(int rows)
{
    const QModelIndex current = currentIndex();
    const int row = std::clamp(current.row() + rows, 0, RowCount() - 1);
    const QModelIndex target = model_->index(row, std::max(current.column(), 0));
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

// The bounding block of the selection, or the current cell when nothing is selected.
QRect TStringGrid::Selection() const
{
    // By ranges: a whole 1000 x 1000 grid selected is one range, not a million indexes.
    const QItemSelection ranges = selectionModel()->selection();
    QRect block = std::accumulate(ranges.begin(), ranges.end(), QRect(),
                                  [](const QRect &sum, const QItemSelectionRange &range) {
                                      return sum | QRect(QPoint(range.left(), range.top()),
                                                         QPoint(range.right(), range.bottom()));
                                  });
    if (block.isNull() && currentIndex().isValid())
        block = QRect(currentIndex().column(), currentIndex().row(), 1, 1);
    return block;
}

void TStringGrid::setOnSetEditText(EditTextHandler handler)
{
    model_->setEditHandler(std::move(handler));
}

GridUpdate::GridUpdate(std::initializer_list<TStringGrid *> grids)
    : grids_(grids)
{
    for (TStringGrid *grid : grids_)
        grid->BeginUpdate();
}

GridUpdate::~GridUpdate()
{
    for (TStringGrid *grid : grids_)
        grid->EndUpdate();
}
