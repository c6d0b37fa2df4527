#include "app/MatrixEditing.h"

#include "app/ClipboardTable.h"
#include "app/StaleSums.h"
#include "app/WindowHistory.h"
#include "rtl/DelimitedText.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"
#include "rtl/MatrixFile.h"
#include "rtl/RussianCounts.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <type_traits>

namespace {

const QString FileFilters = QStringLiteral("CSV (*.csv);;TSV (*.tsv *.txt)");
// Every matrix file at once first, whatever its format.
const QString OpenFilters
    = QStringLiteral("Матрицы (*.csv *.tsv *.txt);;") + FileFilters + QStringLiteral(";;Все файлы (*)");
// The desktop theme's icon for an action, set when the menu is made.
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

// A block of `size` with the same text in every cell, kept once.
CellBlock filled(QSize size, const QString &text)
{
    CellBlock block{size.width(), size.height(), {}};
    block.cells.fill(block.area(), text);
    return block;
}

// Numbers as another program displayed them ("−5", "1 234" with a no-break
// space) become the plain numbers they show; any other text stays as it came.
void readDisplayedIntegers(CellBlock &block)
{
    for (int column = 0; column < block.columns; ++column) {
        for (int row = 0; row < block.rows; ++row) {
            if (block.cells.number(column, row) || block.cells.isEmpty(column, row))
                continue;
            if (const auto value = displayedInteger(block.cells.text(column, row)))
                block.cells.setNumber(column, row, *value);
        }
    }
}

// A text to paste as the block it reads as; a single value fills the whole selection.
template <class View>
CellBlock blockToPaste(View text, QRect selection)
{
    DelimitedText::Parsed parsed = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'),
                                                        MaxCount - selection.top(), MaxCount - selection.left());
    if (parsed.tooLarge)
        throw ClipboardTable::doesNotFit();
    // ASCII holds none of those forms: a million plain numbers are not looked at again.
    if constexpr (std::is_same_v<View, QStringView>) {
        if (holdsDisplayedForms(text))
            readDisplayedIntegers(parsed.block);
    }
    if (parsed.block.columns == 1 && parsed.block.rows == 1)
        return filled(selection.size(), parsed.block.cells.text(0, 0));
    return std::move(parsed.block);
}

// A cell keeps only what a saved file gives back: no NUL, by which Open tells
// a file that is no text, and no half of a character, which UTF-8 cannot hold.
void checkStorable(const QString &text)
{
    // One branch-free look for a NUL or any surrogate, which the compiler
    // runs over many characters at once: a pasted million cells need no more.
    const unsigned suspect = std::accumulate(text.begin(), text.end(), 0U, [](unsigned found, QChar c) {
        return found | static_cast<unsigned>(c.unicode() == 0) | static_cast<unsigned>((c.unicode() & 0xF800U) == 0xD800U);
    });
    if (suspect == 0)
        return;
    if (text.contains(QChar::Null) || !text.isValidUtf16())
        throw Exception(QStringLiteral("В тексте есть нулевой символ (NUL) или неполный символ: ячейка такой текст "
                                       "не хранит"));
}

// Dropped text, read as a paste reads the clipboard: a table with merged
// cells from its HTML. Only a clipboard of nothing but HTML is refused, and a
// drop of text has its text.
QString droppedText(const QMimeData &data)
{
    try {
        const ClipboardTable::Pastable offered = ClipboardTable::pastable(data);
        return offered.ascii.isEmpty() ? offered.text : QString::fromLatin1(offered.ascii);
    } catch (const Exception &) {
        return data.text();
    }
}

// Cells as a screen reader names them: "строка 1, столбец 2", "строки 1–2, столбцы 1–3".
QString spokenArea(QRect area)
{
    const auto span = [](int first, int last, const QString &one, const QString &many) {
        return first == last ? QStringLiteral("%1 %2").arg(one).arg(first + 1)
                             : QStringLiteral("%1 %2–%3").arg(many).arg(first + 1).arg(last + 1);
    };
    return span(area.top(), area.bottom(), QStringLiteral("строка"), QStringLiteral("строки")) + QStringLiteral(", ")
           + span(area.left(), area.right(), QStringLiteral("столбец"), QStringLiteral("столбцы"));
}

// An action's text that follows the history: "Отменить ввод", or the bare verb.
void name(QAction *action, const QString &verb, const QString &step)
{
    action->setText(step.isEmpty() ? verb : verb + u' ' + step);
}

} // namespace

MatrixEditing::MatrixEditing(TForm *form, const MatrixWindow &window, WindowHistory *history)
    : QObject(form)
    , form_(form)
    , window_(window)
    , history_(history)
    , grid_(window.grids.front())
{
    QAction *undo = addAction(QStringLiteral("Отменить"), "edit-undo", QKeySequence::keyBindings(QKeySequence::Undo),
                              [this] { travel(Undo); });
    QAction *redo = addAction(
        QStringLiteral("Повторить"), "edit-redo",
        keysFor(QKeySequence::Redo, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}),
        [this] { travel(Redo); });
    connect(history, &WindowHistory::undoRedoChanged, undo, [history, undo, redo] {
        name(undo, QStringLiteral("Отменить"), history->undoText());
        name(redo, QStringLiteral("Повторить"), history->redoText());
        undo->setEnabled(history->canUndo());
        redo->setEnabled(history->canRedo());
    });
    for (QAction *action : {undo, redo}) {
        action->setEnabled(false);
        // Anywhere in the window.
        action->setShortcutContext(Qt::WindowShortcut);
        form->addAction(action);
    }

    QAction *cutAction = addAction(QStringLiteral("Вырезать"), "edit-cut", QKeySequence::keyBindings(QKeySequence::Cut),
                                   [this] { cut(); });
    QAction *copyAction = addAction(QStringLiteral("Копировать"), "edit-copy",
                                    QKeySequence::keyBindings(QKeySequence::Copy), [this] { copy(); });
    QAction *pasteAction = addAction(QStringLiteral("Вставить"), "edit-paste",
                                     QKeySequence::keyBindings(QKeySequence::Paste), [this] { paste(); });
    QAction *clearAction
        = addAction(QStringLiteral("Удалить"), "edit-delete",
                    {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)},
                    [this] { erase(QStringLiteral("удаление"), QStringLiteral("удалено")); });
    QAction *selectAllAction = addAction(QStringLiteral("Выделить всё"), "edit-select-all",
                                         QKeySequence::keyBindings(QKeySequence::SelectAll), [this] { selectAll(); });
    QAction *openAction = addAction(QStringLiteral("Открыть…"), "document-open",
                                    QKeySequence::keyBindings(QKeySequence::Open), [this] { open(); });
    QAction *saveAsAction = addAction(QStringLiteral("Сохранить как…"), "document-save-as",
                                      keysFor(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}),
                                      [this] { saveAs(); });
    changing_ = {cutAction, pasteAction, clearAction, openAction};

    // In the menu, groups apart; nullptr marks a separator.
    menuActions_ = {undo,    redo,      nullptr,    cutAction, copyAction, pasteAction, clearAction, nullptr,
                    selectAllAction, nullptr, openAction, saveAsAction};

    form->installEventFilter(this);
    // A file dropped on an addend grid opens into it, text pastes at the cell under the pointer.
    for (TStringGrid *grid : window_.grids) {
        if (grid->goEditing()) {
            grid->viewport()->setAcceptDrops(true);
            grid->viewport()->installEventFilter(this);
        }
    }
    for (TStringGrid *grid : window_.grids) {
        grid->addActions({cutAction, copyAction, pasteAction, clearAction, selectAllAction, openAction, saveAsAction});
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](QPoint at) { showMenu(grid, at); });
        // The menu key opens the menu by itself; Shift+F10 is the other key users know.
        auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), grid, nullptr, nullptr,
                                      Qt::WidgetWithChildrenShortcut);
        connect(menuKey, &QShortcut::activated, this,
                [this, grid] { showMenu(grid, grid->visualRect(grid->currentIndex()).center()); });
        grid->setOnSetEditText([this, grid](int column, int row, const QString &text) {
            TApplication::CallHandler([&] { typed(grid, column, row, text); });
        });
    }
    // Typing into the sum grid is no mistake to be silent about.
    connect(window_.grids.back(), &TStringGrid::typingRefused, this, [this] {
        QApplication::beep();
        window_.grids.back()->say(QStringLiteral("Сумма не редактируется"));
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget * /*old*/, QWidget *now) {
        for (TStringGrid *grid : window_.grids)
            if (now != nullptr && (grid == now || grid->isAncestorOf(now)))
                follow(grid);
    });
    follow(grid_);
}

// Every action first keeps what is being typed into a cell, as a step of its
// own, and runs behind the application's error display.
QAction *MatrixEditing::addAction(const QString &text, const char *icon, const QList<QKeySequence> &keys,
                                  const std::function<void()> &run)
{
    auto *action = new QAction(text, this);
    action->setProperty(IconName, QLatin1String(icon));
    action->setShortcuts(keys);
    // The keys work in whichever grid has the keyboard.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, [this, run] {
        TApplication::CallHandler([this, &run] {
            commitTyping();
            run();
        });
    });
    return action;
}

// What a drop brings, read while the drag still holds it. A drag that carries
// addresses is about files, whatever text comes with them.
MatrixEditing::Dropped MatrixEditing::droppedOn(const TStringGrid *grid, const QMimeData &data, QPoint at)
{
    if (data.hasUrls()) {
        const QList<QUrl> urls = data.urls();
        if (urls.size() == 1 && urls.front().isLocalFile())
            return {urls.front().toLocalFile(), {}, {}, {}};
        if (urls.size() > 1)
            return {{}, {}, {}, QStringLiteral("Перетащите на матрицу один файл: сейчас их %1").arg(urls.size())};
        return {{}, {}, {}, QStringLiteral("Открыть можно только файл на этом компьютере, а не «%1»")
                                .arg(urls.front().toDisplayString())};
    }
    const QPoint cell(grid->columnAt(at.x()), grid->rowAt(at.y()));
    if (data.hasText() && cell.x() >= 0 && cell.y() >= 0)
        return {{}, data.text(), cell, {}};
    return {};
}

bool MatrixEditing::eventFilter(QObject *watched, QEvent *event)
{
    // The window's first paint: time to make the menu (see menu()).
    if (watched == form_) {
        if (event->type() == QEvent::Paint) {
            form_->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { (void)menu(); });
        }
        return false;
    }
    // Only drags are ours. The viewports also see their grids' teardown, when
    // the grids must not be called any more.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *const grid = std::find_if(window_.grids.begin(), window_.grids.end(),
                                    [watched](const TStringGrid *g) { return g->viewport() == watched; });
    if (grid == window_.grids.end())
        return false;
    // Taken as a copy whatever the source proposes: a source told of a move
    // would delete what it dragged.
    if (type != QEvent::Drop) {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedOn(*grid, *drag->mimeData(), drag->position().toPoint()).isEmpty()
            || !drag->possibleActions().testFlag(Qt::CopyAction)) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    Dropped dropped = droppedOn(*grid, *drop->mimeData(), drop->position().toPoint());
    if (dropped.isEmpty())
        return true;
    if (!dropped.text.isEmpty())
        dropped.text = droppedText(*drop->mimeData());
    // A refused drop takes nothing from its source, and says why.
    if (dropped.refusal.isEmpty()) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->ignore();
    }
    // After the drag is over: a box must not run inside it.
    QMetaObject::invokeMethod(
        this,
        [this, target = *grid, dropped] {
            TApplication::CallHandler([&] {
                commitTyping();
                if (!dropped.refusal.isEmpty())
                    throw Exception(dropped.refusal);
                if (!dropped.file.isEmpty())
                    openInto(target, dropped.file);
                else
                    pasteInto(target, QRect(dropped.cell, QSize(1, 1)), dropped.text);
            });
        },
        Qt::QueuedConnection);
    return true;
}

// As in a spreadsheet, the user is taken to what undo or redo changed, and
// hears which step it was.
void MatrixEditing::travel(Direction direction)
{
    const WindowHistory::Travel travel = direction == Undo ? history_->undo() : history_->redo();
    if (travel.change == nullptr)
        return;
    goTo(*travel.change);
    window_.say((direction == Undo ? QStringLiteral("Отменено: ") : QStringLiteral("Повторено: ")) + travel.step);
}

// The cells a step wrote that are shown, selected in the grid that has the
// keyboard if the step wrote there, else in the first grid it wrote; a step
// that wrote no shown cell but changed the size goes to the field of the count
// that changed.
void MatrixEditing::goTo(const WindowChange &change) const
{
    TStringGrid *target = nullptr;
    QRect block;
    for (std::size_t i = 0; i < window_.grids.size(); ++i) {
        TStringGrid *grid = window_.grids.at(i);
        const QRect written = change.grids.at(i).cells.area() & QRect(0, 0, grid->ColCount(), grid->RowCount());
        if (!written.isEmpty() && (target == nullptr || grid->hasFocus())) {
            target = grid;
            block = written;
        }
    }
    if (target != nullptr) {
        target->SelectBlock(block);
        return;
    }
    // The grids' change holds the size on the other side of the step.
    const TStringGrid *grid = window_.grids.front();
    const QSize other = change.grids.front().size.value_or(QSize(grid->ColCount(), grid->RowCount()));
    TEdit *count = other.width() != grid->ColCount() || change.before.columns != change.after.columns ? window_.columns
                   : other.height() != grid->RowCount() || change.before.rows != change.after.rows ? window_.rows
                                                                                                 : nullptr;
    if (count != nullptr) {
        count->setFocus();
        count->selectAll();
    }
}

void MatrixEditing::follow(TStringGrid *grid)
{
    grid_ = grid;
    for (QAction *action : std::as_const(changing_))
        action->setEnabled(grid->goEditing());
}

void MatrixEditing::showMenu(TStringGrid *grid, QPoint at)
{
    TApplication::CallHandler([this] { commitTyping(); });
    follow(grid);
    menu()->exec(grid->viewport()->mapToGlobal(at));
}

// Made once the window is on the screen, before the user can ask for it: the
// desktop theme's icons take time to look up that the window should not spend
// starting, and a Wayland compositor refuses a menu that shows after the key
// that opened it has been let go.
QMenu *MatrixEditing::menu()
{
    if (menu_ != nullptr)
        return menu_;
    menu_ = new QMenu(form_);
    for (QAction *action : std::as_const(menuActions_)) {
        if (action == nullptr) {
            menu_->addSeparator();
            continue;
        }
        action->setIcon(QIcon::fromTheme(action->property(IconName).toString()));
        menu_->addAction(action);
    }
    return menu_;
}

void MatrixEditing::commitTyping() const
{
    for (TStringGrid *grid : window_.grids)
        grid->commitEdit();
}

void MatrixEditing::typed(TStringGrid *grid, int column, int row, const QString &text)
{
    if (grid->Cells(column, row) == text)
        return;
    checkStorable(text);
    history_->record(QStringLiteral("ввод"), [&] { grid->setCells(column, row, text); });
}

// All three grids take the size, and the count fields show it.
void MatrixEditing::resizeTo(QSize size) const
{
    window_.setColCount(size.width());
    window_.setRowCount(size.height());
    window_.columns->setText(QString::number(size.width()));
    window_.rows->setText(QString::number(size.height()));
}

// Tab-separated lines, every one ended, as spreadsheets put them on the
// clipboard: a block whose last row is empty keeps that row. Beside them, for
// spreadsheets, the same cells as an HTML table.
void MatrixEditing::copy()
{
    const QRect selection = grid_->Selection();
    if (!selection.isNull())
        QGuiApplication::clipboard()->setMimeData(new ClipboardTable::Copied(grid_->cellStore(), selection));
}

void MatrixEditing::paste()
{
    const QRect selection = grid_->Selection();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const ClipboardTable::Pastable offered = data != nullptr ? ClipboardTable::pastable(*data) : ClipboardTable::Pastable();
    // ASCII holds no NUL and no half of a character: nothing to check.
    if (!offered.ascii.isEmpty()) {
        if (!selection.isNull())
            pasteInto(grid_, selection, blockToPaste(QLatin1StringView(offered.ascii), selection));
        return;
    }
    if (offered.text.isEmpty())
        throw Exception(QStringLiteral("В буфере обмена нет ничего, что можно вставить в матрицу"));
    pasteInto(grid_, selection, offered.text);
}

void MatrixEditing::pasteInto(TStringGrid *grid, QRect selection, const QString &text)
{
    if (selection.isNull() || text.isEmpty())
        return;
    checkStorable(text);
    pasteInto(grid, selection, blockToPaste(QStringView(text), selection));
}

// A block goes in at the selection's top-left cell and grows the matrices to
// fit. Where it went, and a new size, are heard: nothing else tells them.
void MatrixEditing::pasteInto(TStringGrid *grid, QRect selection, const CellBlock &block)
{
    const QRect area = block.area(selection.topLeft());
    const QSize size(grid->ColCount(), grid->RowCount());
    const QSize needed = size.expandedTo(QSize(area.right() + 1, area.bottom() + 1));
    history_->record(QStringLiteral("вставка\nвставку"), [&] {
        if (needed != size)
            resizeTo(needed);
        grid->setBlock(area.topLeft(), block);
    });
    QString told = grid->accessibleName() + QStringLiteral(": вставлено, ") + spokenArea(area);
    if (needed != size)
        told += QStringLiteral("; теперь ") + matrixSize(needed.width(), needed.height());
    window_.say(told);
}

void MatrixEditing::erase(const QString &name, const QString &done)
{
    const QRect area = grid_->Selection();
    if (area.isNull())
        return;
    TStringGrid *grid = grid_;
    history_->record(name, [&] { grid->setBlock(area.topLeft(), CellBlock{area.width(), area.height(), {}}); });
    window_.say(grid->accessibleName() + QStringLiteral(": ") + done + QStringLiteral(", ") + spokenArea(area));
}

void MatrixEditing::cut()
{
    copy();
    erase(QStringLiteral("вырезание"), QStringLiteral("вырезано"));
}

void MatrixEditing::selectAll()
{
    grid_->selectAll();
}

// The matrix becomes the file's: its size, shown in the count fields and
// taken by all three grids, and its cells. The dialog's title names the grid
// it opens into. The dialog is gone before the keyboard is taken back.
void MatrixEditing::open()
{
    TStringGrid *grid = grid_;
    const QString path = QFileDialog::getOpenFileName(
        form_, QStringLiteral("Открыть матрицу: ") + grid->accessibleName(), folder_, OpenFilters);
    form_->TakeKeyboardBack(grid);
    if (!path.isEmpty())
        openInto(grid, path);
}

void MatrixEditing::openInto(TStringGrid *grid, const QString &path)
{
    folder_ = QFileInfo(path).absolutePath();
    CellBlock block = MatrixFile::read(path, MaxCount, MaxCount);
    // A file holding nothing is a matrix of one empty cell.
    block.columns = std::max(block.columns, 1);
    block.rows = std::max(block.rows, 1);
    history_->record(QStringLiteral("открытие файла"), [&] {
        resizeTo(QSize(block.columns, block.rows));
        grid->setBlock({}, block);
    });
    window_.say(grid->accessibleName() + QStringLiteral(": открыт файл ") + QFileInfo(path).fileName()
                + QStringLiteral(", ") + matrixSize(block.columns, block.rows));
}

// The cells the grid shows, in the format the file name asks for. A sum
// that no longer adds up its addends is saved only when the user says so.
void MatrixEditing::saveAs()
{
    TStringGrid *grid = grid_;
    if (grid == window_.grids.back() && window_.staleSums != nullptr && window_.staleSums->any()) {
        QMessageBox question(QMessageBox::Question, TApplication::Title(),
                             QStringLiteral("Сумма устарела. Сохранить всё равно?"), QMessageBox::Yes | QMessageBox::No,
                             form_);
        question.setDefaultButton(QMessageBox::No);
        const bool anyway = question.exec() == QMessageBox::Yes;
        form_->TakeKeyboardBack(grid);
        if (!anyway)
            return;
    }
    const QString path = chooseSavedFile(grid);
    form_->TakeKeyboardBack(grid);
    if (path.isEmpty())
        return;
    folder_ = QFileInfo(path).absolutePath();
    MatrixFile::write(path, grid->cellStore(), QRect(0, 0, grid->ColCount(), grid->RowCount()));
    window_.say(grid->accessibleName() + QStringLiteral(": сохранено в файл ") + QFileInfo(path).fileName());
}

QString MatrixEditing::chooseSavedFile(const TStringGrid *grid)
{
    const QString name = grid->accessibleName();
    QFileDialog dialog(form_, QStringLiteral("Сохранить матрицу как: ") + name, folder_, FileFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the extension before it looks for a file to replace, so
    // it asks about the very file that will be written.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The grid's own name is offered, in the chosen format while the user keeps it.
    dialog.selectFile(name + QStringLiteral(".csv"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, name](const QString &filter) {
        const QString suffix = filter.startsWith(QLatin1String("TSV")) ? QStringLiteral("tsv") : QStringLiteral("csv");
        const QString offered = QFileInfo(dialog.selectedFiles().value(0)).completeBaseName();
        dialog.setDefaultSuffix(suffix);
        if (offered == name)
            dialog.selectFile(name + u'.' + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
