/*
 * Drives a form with synthetic mouse and key events and reads back what its grids show and say.
 * open has to come first, because the controls are looked up by object name below the form it
 * stores. Cell typing follows the keyboard focus from the grid into the cell editor and back. The
 * QCOMPARE checks inside the helpers record a failure and leave the helper, not the test that
 * called it.
 */
#include "support/FormDriver.h"

#include "vcl/SpokenNotice.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <memory>

bool FormDriver::open(QWidget *form)
{
    // The pointer is borrowed: the caller keeps the form alive for as long as the driver is used.
    form_ = form;
    form->show();
    QApplication::setActiveWindow(form);
    return QTest::qWaitForWindowActive(form);
}

TStringGrid *FormDriver::grid(int number) const
{
    return control<TStringGrid>(QByteArray("StringGrid" + QByteArray::number(number)).constData());
}

void FormDriver::typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The focus is looked up again for each key: the first one typed on a grid cell opens an
        // editor, and the rest have to go there.
        QWidget *target = widget != nullptr ? widget : QApplication::focusWidget();
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void FormDriver::setText(TEdit *edit, const QString &text)
{
    edit->setFocus();
    // Deleting the selection first makes an empty text work too: the field then ends up empty
    // instead of keeping its old text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    typeKeys(edit, text);
}

void FormDriver::enterCounts(const QString &columns, const QString &rows) const
{
    setText(control<TEdit>("Edit1"), columns);
    setText(control<TEdit>("Edit2"), rows);
}

void FormDriver::tick(bool randomFill, bool manualEntry) const
{
    for (auto [box, wanted] : {std::pair{control<TCheckBox>("CheckBox1"), randomFill},
                               std::pair{control<TCheckBox>("CheckBox2"), manualEntry}}) {
        // A click toggles, so a box already as wanted must be left alone. The state is read when
        // the box's turn comes, which takes in whatever the first click did to the second box. The
        // point lies near the left edge, where the check mark is drawn.
        if (box->isChecked() != wanted)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->isChecked(), wanted);
    }
}

void FormDriver::typeIntoCell(TStringGrid *grid, int column, int row, const QString &text)
{
    // The event loop lays a resized grid out before a user can click it.
    QCoreApplication::processEvents();
    const QModelIndex cell = grid->model()->index(row, column);
    grid->scrollTo(cell);
    // Scrolling may leave the cell only partly in view; click the part that is.
    const QRect visible = grid->visualRect(cell) & grid->viewport()->rect();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, visible.center());
    QCOMPARE(grid->currentIndex(), cell);
    QCOMPARE(QApplication::focusWidget(), grid);
    // With no text to type, no key would open the editor. F2 opens it with the old text in it,
    // which is then selected and deleted, and the Return below commits the empty cell.
    if (text.isEmpty()) {
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    }
    typeKeys(nullptr, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits through a queued call
    QCOMPARE(grid->Cells(column, row), text);
}

void FormDriver::typeMatrix(TStringGrid *grid, const Texts &texts) const
{
    for (int row = 0; row < texts.size(); ++row)
        for (int column = 0; column < texts[row].size(); ++column)
            typeIntoCell(grid, column, row, texts[row][column]);
}

void FormDriver::selectBlock(TStringGrid *grid, QRect block)
{
    QCoreApplication::processEvents();
    // The plain click sets the anchor and the shift-click extends from it. A block's x and y are
    // column and row, and its bottom right is the last cell inside: QRect(1, 1, 2, 3) ends at
    // column 2, row 3.
    for (const auto &[corner, modifiers] : {std::pair{block.topLeft(), Qt::KeyboardModifiers()},
                                            std::pair{block.bottomRight(), Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        const QModelIndex cell = grid->model()->index(corner.y(), corner.x());
        grid->scrollTo(cell);
        // Scrolling may leave the cell only partly in view; click the part that is.
        const QRect visible = grid->visualRect(cell) & grid->viewport()->rect();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, visible.center());
    }
    QCOMPARE(grid->Selection(), block);
}

void FormDriver::calculate() const
{
    QTest::mouseClick(control<TButton>("Button1"), Qt::LeftButton);
}

QString FormDriver::saidBy(const TStringGrid *grid)
{
    const auto *notice = grid->findChild<SpokenNotice *>();
    return notice != nullptr && notice->isVisible() ? notice->accessibleName() : QString();
}

Texts FormDriver::shown(const TStringGrid *grid)
{
    Texts rows;
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->index(row, column).data().toString();
        rows << texts;
    }
    return rows;
}

bool FormDriver::drop(TStringGrid *grid, QMimeData *data, QPoint cell)
{
    // Neither event takes the data over, so it is held here until both have been delivered.
    const std::unique_ptr<QMimeData> owned(data);
    const QPoint at = grid->visualRect(grid->model()->index(cell.y(), cell.x())).center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &dropped);
    return enter.isAccepted() && dropped.isAccepted();
}
