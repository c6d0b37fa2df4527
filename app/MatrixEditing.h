#pragma once

#include "app/ClipboardEditing.h"
#include "app/HistoryNavigation.h"
#include "app/MatrixFiles.h"
#include "app/MatrixWindow.h"

#include <QObject>
#include <QKeySequence>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMimeData;
class TForm;
class WindowHistory;

// Everything the user does to the matrices besides "Расчет", as the keys and
// the context menu offer it on every grid, in the window's language, with the
// standard keys: undo and redo (HistoryNavigation), the clipboard and dropped
// text (ClipboardEditing), files opened, saved or dropped on a grid
// (MatrixFiles), and typing a cell. Each acts on the grid that last had the
// keyboard or the menu. Each change is one step of the window's history. The
// sum grid can be copied and saved, never changed.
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
        ClipboardTable::Pastable offered;
        QPoint cell;
        QString refusal;
        [[nodiscard]] bool isEmpty() const { return file.isEmpty() && offered.isEmpty() && refusal.isEmpty(); }
    };
    [[nodiscard]] static Dropped droppedOn(const TStringGrid *grid, const QMimeData &data, QPoint at);

    [[nodiscard]] QAction *addAction(const QString &text, const char *icon, const QList<QKeySequence> &keys,
                                     const std::function<void()> &run);
    void follow(TStringGrid *grid);
    void showMenu(TStringGrid *grid, QPoint at);
    [[nodiscard]] QMenu *menu();
    void commitTyping() const;
    void typed(TStringGrid *grid, int column, int row, const QString &text);

    TForm *form_;
    MatrixWindow window_;
    WindowHistory *history_;
    ClipboardEditing clipboard_;
    MatrixFiles files_;
    HistoryNavigation navigation_;
    // The grid the keys and the menu act on: the last one with the keyboard,
    // or the one the menu was opened on.
    TStringGrid *grid_;
    QList<QAction *> changing_; // what the sum grid must not offer
    QList<QAction *> menuActions_;
    QMenu *menu_ = nullptr;
};
