#pragma once

#include "app/CellsCommand.h"
#include "app/MatrixWindow.h"

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;
class QUndoStack;
class QWidget;

// Everything the user does to the matrices besides "Расчет": undo and redo of
// each editing step, the clipboard, files, and the context menu that offers
// them all on every grid, in the window's language, with the standard keys.
// The sum grid can be copied and saved, never changed.
class MatrixEditing final : public QObject
{
    Q_OBJECT

public:
    MatrixEditing(QWidget *form, const MatrixWindow &window);

private:
    [[nodiscard]] QAction *addAction(const QString &text, const char *icon, const QList<QKeySequence> &keys,
                                     void (MatrixEditing::*slot)());
    void follow(TStringGrid *grid);
    void showMenu(TStringGrid *grid, QPoint at);
    void push(const QString &name, TStringGrid *grid, QList<CellsCommand::Cell> cells);
    [[nodiscard]] QList<CellsCommand::Cell> clearedSelection() const;

    void cut();
    void copy();
    void paste();
    void clear();
    void selectAll();
    void takeKeyboardBack();
    void open();
    void saveAs();

    QWidget *form_;
    MatrixWindow window_;
    QUndoStack *history_;
    // The grid the keys and the menu act on: the last one with the keyboard,
    // or the one the menu was opened on.
    TStringGrid *grid_;
    QList<QAction *> changing_; // what the sum grid must not offer
    QMenu *menu_;
    QString folder_;
};
