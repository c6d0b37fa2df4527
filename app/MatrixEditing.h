#pragma once

#include "app/MatrixWindow.h"

#include <QObject>
#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMimeData;
class QWidget;
class TForm;
class WindowHistory;
struct CellBlock;
struct WindowChange;

// Everything the user does to the matrices besides "Расчет": undo and redo,
// typing a cell, the clipboard, files (opened, saved or dropped on a grid),
// text dropped on a cell, and the context menu that offers them
// all on every grid, in the window's language, with the standard keys. Each
// change is one step of the window's history. The sum grid can be copied and
// saved, never changed.
class MatrixEditing final : public QObject
{
    Q_OBJECT

public:
    MatrixEditing(TForm *form, const MatrixWindow &window, WindowHistory *history);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A local file, or a text and the cell it was dropped on, or why the drop is refused.
    struct Dropped
    {
        QString file;
        QString text;
        QPoint cell;
        QString refusal;
        [[nodiscard]] bool isEmpty() const { return file.isEmpty() && text.isEmpty() && refusal.isEmpty(); }
    };
    [[nodiscard]] static Dropped droppedOn(const TStringGrid *grid, const QMimeData &data, QPoint at);

    [[nodiscard]] QAction *addAction(const QString &text, const char *icon, const QList<QKeySequence> &keys,
                                     const std::function<void()> &run);
    enum Direction { Undo, Redo };
    void travel(Direction direction);
    void goTo(const WindowChange &change) const;
    void follow(TStringGrid *grid);
    void showMenu(TStringGrid *grid, QPoint at);
    [[nodiscard]] QMenu *menu();
    void commitTyping() const;
    void typed(TStringGrid *grid, int column, int row, const QString &text);
    void resizeTo(QSize size) const;
    // `name` is the step's, `done` what is said of it: "удаление", "удалено".
    void erase(const QString &name, const QString &done);

    void cut();
    void copy();
    void paste();
    void pasteInto(TStringGrid *grid, QRect selection, const QString &text);
    void pasteInto(TStringGrid *grid, QRect selection, const CellBlock &block);
    void selectAll();
    void open();
    void openInto(TStringGrid *grid, const QString &path);
    void saveAs();
    // The file the user chose to save `grid` into, or none.
    [[nodiscard]] QString chooseSavedFile(const TStringGrid *grid);

    TForm *form_;
    MatrixWindow window_;
    WindowHistory *history_;
    // The grid the keys and the menu act on: the last one with the keyboard,
    // or the one the menu was opened on.
    TStringGrid *grid_;
    QList<QAction *> changing_; // what the sum grid must not offer
    QList<QAction *> menuActions_;
    QMenu *menu_ = nullptr;
    QString folder_;
};
