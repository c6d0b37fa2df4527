#include "app/MatrixEditing.h"

#include "rtl/DelimitedText.h"
#include "rtl/Exceptions.h"
#include "rtl/MatrixFile.h"
#include "vcl/TApplication.h"
#include "vcl/TStringGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QShortcut>
#include <QUndoStack>

namespace {

const QString FileFilters = QStringLiteral("CSV (*.csv);;TSV (*.tsv *.txt)");
// The desktop theme's icon for an action, set when the menu first shows.
constexpr const char *IconName = "iconName";

// The platform's keys for a command, or the usual ones where it names none.
QList<QKeySequence> keysFor(QKeySequence::StandardKey key, const QList<QKeySequence> &usual)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    for (const QKeySequence &sequence : usual)
        if (!keys.contains(sequence))
            keys << sequence;
    return keys;
}

// The texts of a block of cells, row by row.
DelimitedText::Rows textsIn(const TStringGrid *grid, QRect block)
{
    DelimitedText::Rows rows;
    for (int row = block.top(); row <= block.bottom(); ++row) {
        QStringList texts;
        for (int column = block.left(); column <= block.right(); ++column)
            texts << grid->Cells(column, row);
        rows << texts;
    }
    return rows;
}

} // namespace

MatrixEditing::MatrixEditing(QWidget *form, const MatrixWindow &window)
    : QObject(form)
    , form_(form)
    , window_(window)
    , history_(new QUndoStack(this))
    , grid_(window.grids.front())
    , menu_(new QMenu(form))
{
    // The step names complete "Отменить …" and "Повторить …".
    QAction *undo = history_->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setProperty(IconName, QStringLiteral("edit-undo"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = history_->createRedoAction(this, QStringLiteral("Повторить"));
    redo->setProperty(IconName, QStringLiteral("edit-redo"));
    redo->setShortcuts(keysFor(QKeySequence::Redo,
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    for (QAction *action : {undo, redo}) {
        action->setShortcutVisibleInContextMenu(true);
        form->addAction(action);
    }

    QAction *cutAction = addAction(QStringLiteral("Вырезать"), "edit-cut", QKeySequence::keyBindings(QKeySequence::Cut),
                                   &MatrixEditing::cut);
    QAction *copyAction = addAction(QStringLiteral("Копировать"), "edit-copy",
                                    QKeySequence::keyBindings(QKeySequence::Copy), &MatrixEditing::copy);
    QAction *pasteAction = addAction(QStringLiteral("Вставить"), "edit-paste",
                                     QKeySequence::keyBindings(QKeySequence::Paste), &MatrixEditing::paste);
    QAction *clearAction
        = addAction(QStringLiteral("Удалить"), "edit-delete",
                    {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}, &MatrixEditing::clear);
    QAction *selectAllAction = addAction(QStringLiteral("Выделить всё"), "edit-select-all",
                                         QKeySequence::keyBindings(QKeySequence::SelectAll), &MatrixEditing::selectAll);
    QAction *openAction = addAction(QStringLiteral("Открыть…"), "document-open",
                                    QKeySequence::keyBindings(QKeySequence::Open), &MatrixEditing::open);
    QAction *saveAsAction = addAction(QStringLiteral("Сохранить как…"), "document-save-as",
                                      keysFor(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}),
                                      &MatrixEditing::saveAs);
    changing_ = {cutAction, pasteAction, clearAction, openAction};

    menu_->addActions({undo, redo});
    menu_->addSeparator();
    menu_->addActions({cutAction, copyAction, pasteAction, clearAction});
    menu_->addSeparator();
    menu_->addAction(selectAllAction);
    menu_->addSeparator();
    menu_->addActions({openAction, saveAsAction});
    // Looking icons up in the desktop theme takes time the window should not spend starting.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : menu_->actions())
            if (action->icon().isNull() && action->property(IconName).isValid())
                action->setIcon(QIcon::fromTheme(action->property(IconName).toString()));
    });

    for (TStringGrid *grid : window_.grids) {
        grid->addActions({cutAction, copyAction, pasteAction, clearAction, selectAllAction, openAction, saveAsAction});
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](QPoint at) { showMenu(grid, at); });
        // The menu key opens the menu by itself; Shift+F10 is the other key users know.
        auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), grid, nullptr, nullptr,
                                      Qt::WidgetWithChildrenShortcut);
        connect(menuKey, &QShortcut::activated, this,
                [this, grid] { showMenu(grid, grid->visualRect(grid->currentIndex()).center()); });
        // A typed cell is a step of its own.
        grid->setOnSetEditText([this, grid](int column, int row, const QString &text) {
            if (grid->Cells(column, row) != text)
                push(QStringLiteral("ввод"), grid, {{column, row, text}});
        });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget * /*old*/, QWidget *now) {
        for (TStringGrid *grid : window_.grids)
            if (now != nullptr && (grid == now || grid->isAncestorOf(now)))
                follow(grid);
    });
    follow(grid_);
}

QAction *MatrixEditing::addAction(const QString &text, const char *icon, const QList<QKeySequence> &keys,
                                  void (MatrixEditing::*slot)())
{
    auto *action = new QAction(text, this);
    action->setProperty(IconName, QLatin1String(icon));
    action->setShortcuts(keys);
    // The keys work in whichever grid has the keyboard.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this,
            [this, slot] { TApplication::CallHandler([this, slot] { (this->*slot)(); }); });
    return action;
}

void MatrixEditing::follow(TStringGrid *grid)
{
    grid_ = grid;
    for (QAction *action : std::as_const(changing_))
        action->setEnabled(grid->goEditing());
}

void MatrixEditing::showMenu(TStringGrid *grid, QPoint at)
{
    follow(grid);
    menu_->exec(grid->viewport()->mapToGlobal(at));
}

void MatrixEditing::push(const QString &name, TStringGrid *grid, QList<CellsCommand::Cell> cells)
{
    history_->push(new CellsCommand(name, window_, grid, std::move(cells)));
}

// Tab-separated lines, as spreadsheets put on the clipboard.
void MatrixEditing::copy()
{
    QString text = DelimitedText::write(textsIn(grid_, grid_->Selection()), u'\t', u"\n");
    text.chop(1);
    QGuiApplication::clipboard()->setText(text);
}

// A block goes in at the selection's top-left cell and grows the matrices to
// fit; a single value fills the whole selection.
void MatrixEditing::paste()
{
    const QRect selection = grid_->Selection();
    const QString text = QGuiApplication::clipboard()->text();
    if (selection.isNull() || text.isEmpty())
        return;
    const DelimitedText::Parsed block
        = DelimitedText::parse(text, u'\t', MaxCount - selection.top(), MaxCount - selection.left());
    if (block.tooLarge)
        throw Exception(QStringLiteral("Вставляемый блок не помещается: в матрице может быть не больше %1 столбцов "
                                       "и %1 строк")
                            .arg(MaxCount));
    QList<CellsCommand::Cell> cells;
    if (block.rows.size() == 1 && block.rows.front().size() == 1) {
        for (int row = selection.top(); row <= selection.bottom(); ++row)
            for (int column = selection.left(); column <= selection.right(); ++column)
                cells.append({column, row, block.rows.front().front()});
    } else {
        for (qsizetype row = 0; row < block.rows.size(); ++row)
            for (qsizetype column = 0; column < block.rows[row].size(); ++column)
                cells.append({selection.left() + static_cast<int>(column), selection.top() + static_cast<int>(row),
                              block.rows[row][column]});
    }
    push(QStringLiteral("вставку"), grid_, std::move(cells));
}

QList<CellsCommand::Cell> MatrixEditing::clearedSelection() const
{
    QList<CellsCommand::Cell> cells;
    const QRect block = grid_->Selection();
    for (int row = block.top(); row <= block.bottom(); ++row)
        for (int column = block.left(); column <= block.right(); ++column)
            if (!grid_->Cells(column, row).isEmpty())
                cells.append({column, row, QString()});
    return cells;
}

void MatrixEditing::cut()
{
    copy();
    if (QList<CellsCommand::Cell> cells = clearedSelection(); !cells.isEmpty())
        push(QStringLiteral("вырезание"), grid_, std::move(cells));
}

void MatrixEditing::clear()
{
    if (QList<CellsCommand::Cell> cells = clearedSelection(); !cells.isEmpty())
        push(QStringLiteral("удаление"), grid_, std::move(cells));
}

void MatrixEditing::selectAll()
{
    grid_->selectAll();
}

// Without a window manager nobody hands the keyboard back to the window when
// a dialog closes, nor makes it the owner of a box that follows.
void MatrixEditing::takeKeyboardBack()
{
    form_->activateWindow();
}

// The file goes in as a paste at the top-left cell would.
void MatrixEditing::open()
{
    TStringGrid *grid = grid_;
    const QString path = QFileDialog::getOpenFileName(form_, QStringLiteral("Открыть матрицу"), folder_,
                                                      FileFilters + QStringLiteral(";;Все файлы (*)"));
    takeKeyboardBack();
    if (path.isEmpty())
        return;
    folder_ = QFileInfo(path).absolutePath();
    const DelimitedText::Rows rows = MatrixFile::read(path, MaxCount, MaxCount);
    QList<CellsCommand::Cell> cells;
    for (qsizetype row = 0; row < rows.size(); ++row)
        for (qsizetype column = 0; column < rows[row].size(); ++column)
            cells.append({static_cast<int>(column), static_cast<int>(row), rows[row][column]});
    push(QStringLiteral("открытие файла"), grid, std::move(cells));
}

// The cells the grid shows, in the format the file name asks for.
void MatrixEditing::saveAs()
{
    TStringGrid *grid = grid_;
    QString filter;
    QString path
        = QFileDialog::getSaveFileName(form_, QStringLiteral("Сохранить матрицу как"), folder_, FileFilters, &filter);
    takeKeyboardBack();
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.startsWith(QLatin1String("TSV")) ? QStringLiteral(".tsv") : QStringLiteral(".csv");
    folder_ = QFileInfo(path).absolutePath();
    MatrixFile::write(path, textsIn(grid, QRect(0, 0, grid->ColCount(), grid->RowCount())));
}
