#include "app/MatrixEditing.h"

#include "app/WindowHistory.h"
#include "rtl/Exceptions.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TStringGrid.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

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
    , clipboard_(window, history)
    , files_(form, window, history)
    , navigation_(window, history)
    , grid_(window.grids.front())
{
    QAction *undo = addAction(QStringLiteral("Отменить"), "edit-undo", QKeySequence::keyBindings(QKeySequence::Undo),
                              [this] { navigation_.undo(); });
    QAction *redo = addAction(
        QStringLiteral("Повторить"), "edit-redo",
        keysFor(QKeySequence::Redo, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}),
        [this] { navigation_.redo(); });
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
                                   [this] { clipboard_.cut(grid_); });
    QAction *copyAction = addAction(QStringLiteral("Копировать"), "edit-copy",
                                    QKeySequence::keyBindings(QKeySequence::Copy), [this] { ClipboardEditing::copy(grid_); });
    QAction *pasteAction = addAction(QStringLiteral("Вставить"), "edit-paste",
                                     QKeySequence::keyBindings(QKeySequence::Paste), [this] { clipboard_.paste(grid_); });
    QAction *pasteTextAction = addAction(QStringLiteral("Вставить как текст"), "edit-paste",
                                         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
                                         [this] { clipboard_.paste(grid_, ClipboardTable::Reading::TextOnly); });
    QAction *clearAction
        = addAction(QStringLiteral("Удалить"), "edit-delete",
                    {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)},
                    [this] { clipboard_.erase(grid_, QStringLiteral("удаление"), QStringLiteral("удалено")); });
    QAction *selectAllAction = addAction(QStringLiteral("Выделить всё"), "edit-select-all",
                                         QKeySequence::keyBindings(QKeySequence::SelectAll), [this] { grid_->selectAll(); });
    QAction *openAction = addAction(QStringLiteral("Открыть…"), "document-open",
                                    QKeySequence::keyBindings(QKeySequence::Open), [this] { files_.open(grid_); });
    QAction *saveAsAction = addAction(QStringLiteral("Сохранить как…"), "document-save-as",
                                      keysFor(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}),
                                      [this] { files_.saveAs(grid_); });
    changing_ = {cutAction, pasteAction, pasteTextAction, clearAction, openAction};

    // In the menu, groups apart; nullptr marks a separator.
    menuActions_ = {undo,        redo,     nullptr,         cutAction, copyAction,  pasteAction,
                    pasteTextAction, clearAction, nullptr, selectAllAction, nullptr, openAction, saveAsAction};

    form->installEventFilter(this);
    // A file dropped on an addend grid opens into it, text pastes at the cell under the pointer.
    for (TStringGrid *grid : window_.grids) {
        if (grid->goEditing()) {
            grid->viewport()->setAcceptDrops(true);
            grid->viewport()->installEventFilter(this);
        }
    }
    for (TStringGrid *grid : window_.grids) {
        grid->addActions({cutAction, copyAction, pasteAction, pasteTextAction, clearAction, selectAllAction, openAction,
                          saveAsAction});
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
        return {{}, {.utf16 = data.text()}, cell, {}};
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
    if (!dropped.offered.isEmpty()) {
        // Read as a paste reads the clipboard, refused as it would be.
        try {
            dropped.offered = ClipboardTable::pastable(*drop->mimeData());
        } catch (const Exception &refused) {
            dropped = {{}, {}, {}, refused.Message()};
        }
    }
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
                    files_.openInto(target, dropped.file);
                else
                    clipboard_.drop(target, dropped.cell, dropped.offered);
            });
        },
        Qt::QueuedConnection);
    return true;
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
