#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;
class TStringGrid;

// Edits a grid's cells the way spreadsheets do. A cell opened by typing is in
// entry: the arrow keys commit it and move to the neighbour. A cell opened with
// F2 or a double click is in edit: its text is kept, Left and Right move within
// it, Up and Down commit and move. In both, Enter commits and moves down
// (Shift+Enter up), Escape brings the old text back. The moves themselves are
// the grid's: the key goes on to it once the cell is committed.
class StringGridDelegate final : public QStyledItemDelegate
{
public:
    explicit StringGridDelegate(TStringGrid *grid);

    // Says how the next cell opened was opened.
    void setEntry(bool entry) { entry_ = entry; }
    // The open cell editor, if any.
    [[nodiscard]] QLineEdit *openEditor() const { return editor_.data(); }
    // Keeps what the open editor holds and closes it.
    void commitAndClose();

    // The most a tooltip gives of a cell's text.
    static constexpr qsizetype TipCharacters = 100;
    // The longest text a cell editor holds, as QLineEdit keeps it by default.
    static constexpr qsizetype EditorCharacters = 32767;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // A cell's tooltip names its place, and gives its text when the cell cuts
    // it short: whole, or a long text's length and beginning. What the grid's
    // own tooltip says of all its cells follows.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // A dimmed cell's text slanted, in the palette's disabled text colour,
    // darkened or lightened where needed until it reads at 3 : 1 on its cell.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    [[nodiscard]] bool movesOut(int key) const;

    TStringGrid *grid_;
    bool entry_ = false;
    // Made in a const override; remembered for the grid's keyboard handling.
    mutable QPointer<QLineEdit> editor_;
};
