#pragma once

#include "app/MatrixWindow.h"

#include <QObject>
#include <QKeySequence>
#include <QPoint>
#include <QSize>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class WindowHistory;

// Everything the user does to the matrices besides "Расчет": undo and redo,
// typing a cell, the clipboard, files, and the context menu that offers them
// all on every grid, in the window's language, with the standard keys. Each
// change is one step of the window's history. The sum grid can be copied and
// saved, never changed.
class MatrixEditing final : public QObject
{
    Q_OBJECT

public:
    MatrixEditing(QWidget *form, const MatrixWindow &window, WindowHistory *history);

private:
    [[nodiscard]] QAction *addAction(const QString &text, const char *icon, const QList<QKeySequence> &keys,
                                     const std::function<void()> &run);
    void follow(TStringGrid *grid);
    void showMenu(TStringGrid *grid, QPoint at);
    [[nodiscard]] QMenu *menu();
    void commitTyping() const;
    void typed(TStringGrid *grid, int column, int row, const QString &text);
    void resizeTo(QSize size) const;
    void erase(const QString &name);

    void cut();
    void copy();
    void paste();
    void selectAll();
    void takeKeyboardBack();
    void open();
    void saveAs();

    QWidget *form_;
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
