#include "vcl/StringGridDelegate.h"

#include "vcl/ReadableColour.h"
#include "vcl/StringGridModel.h"
#include "vcl/TStringGrid.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolTip>

StringGridDelegate::StringGridDelegate(TStringGrid *grid)
    : QStyledItemDelegate(grid)
    , grid_(grid)
{
}

void StringGridDelegate::commitAndClose()
{
    if (editor_.isNull())
        return;
    QLineEdit *open = editor_;
    emit commitData(open);
    emit closeEditor(open, NoHint);
}

// A screen reader user typing into a cell hears which cell it is.
QWidget *StringGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *created = QStyledItemDelegate::createEditor(parent, option, index);
    created->setAccessibleName(grid_->CellPlace(index.column(), index.row()));
    editor_ = qobject_cast<QLineEdit *>(created);
    return created;
}

// Typing replaces the text, so the editor starts empty, however long the text was.
void StringGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor); line != nullptr && entry_)
        line->clear();
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

bool StringGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle *style = view->style();
    // As the style lays the text out: its rectangle less a margin either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * margin;
    QString tip = index.data(Qt::ToolTipRole).toString();
    const QString whole = index.data(Qt::EditRole).toString();
    if (cell.text.size() < whole.size() || cell.fontMetrics.horizontalAdvance(cell.text) > room) {
        // A tip is laid out whole, some 24 µs a character: a long text gives
        // its length, where the screen's edge cannot cut it off, and its beginning.
        if (whole.size() > TipCharacters)
            tip += QStringLiteral(" (знаков: %1): ").arg(whole.size()) + whole.left(TipCharacters) + u'…';
        else
            tip += QStringLiteral(": ") + whole;
    }
    if (!view->toolTip().isEmpty())
        tip += u'\n' + view->toolTip();
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

void StringGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(StringGridModel::DimmedRole).toBool())
        return;
    // Slanted too, so that colour is not the only sign, and a selected cell,
    // whose colours are the selection's, still shows it.
    option->font.setItalic(true);
    QPalette &palette = option->palette;
    const QColor disabledText = palette.color(QPalette::Disabled, QPalette::Text);
    // Each group from its own colours: a style may draw a window without the
    // keyboard in another group, with a selection of another colour (Windows'
    // nearly white one), where ink worked out for the active group is lost.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text,
                         readableOn(disabledText, palette.color(group, QPalette::Base),
                                    palette.color(group, QPalette::Text)));
        // Selected, halfway from the selection's text to its colour, as readable.
        const QColor highlighted = palette.color(group, QPalette::HighlightedText);
        const QColor highlight = palette.color(group, QPalette::Highlight);
        const QColor halfway = QColor::fromRgbF((highlighted.redF() + highlight.redF()) / 2,
                                                (highlighted.greenF() + highlight.greenF()) / 2,
                                                (highlighted.blueF() + highlight.blueF()) / 2);
        palette.setColor(group, QPalette::HighlightedText, readableOn(halfway, highlight, highlighted));
    }
}

bool StringGridDelegate::movesOut(int key) const
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return entry_;
    default:
        return false;
    }
}

bool StringGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && object == editor_) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) && movesOut(key->key())) {
            commitAndClose();
            QKeyEvent move(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(grid_, &move);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
