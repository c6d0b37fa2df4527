/*
 * Checks a string grid from the outside: what it stores, what its model shows and signals, how it
 * answers key and mouse events, what it paints and what a screen reader is told. Tests about data
 * use a bare grid; those that need focus, clicks or pixels put one in a GridWindow and show it
 * first. A test with a _data partner runs once for each row of that table. Cells are (column, row)
 * when asked of the grid, but (row, column) when asked of its model or accessibility table, so the
 * two numbers swap places throughout.
 */
#include "vcl/ReadableColour.h"
#include "vcl/SpokenNotice.h"
#include "vcl/TStringGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

// A window with a grid and a line edit after it in the tab order.
class GridWindow
{
public:
    // Both widgets are children of the window, which deletes them. Being created in this order
    // also puts the line edit after the grid in the tab order.
    explicit GridWindow(bool editing)
        : grid(new TStringGrid(&window))
        , next(new QLineEdit(&window))
    {
        window.resize(400, 300);
        // At the default 65 pixels a column, five columns need 325 and do not fit in 300, so the
        // last one is cut off at the right. Five rows of 25 need 125 and fit.
        grid->setGeometry(0, 0, 300, 200);
        next->setGeometry(0, 250, 100, 20);
        grid->setGoEditing(editing);
        // Lets a click with Shift select the block between two cells, which the selection test
        // relies on.
        grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    }
    // A copy would point at the children of another window.
    GridWindow(const GridWindow &) = delete;
    GridWindow &operator=(const GridWindow &) = delete;

    // Keys are sent to the focus widget, and there is none until a window of the application is
    // active. Call this before type() or press(), and stop the test if it returns false.
    [[nodiscard]] bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    void clickCell(int column, int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        const QModelIndex cell = grid->model()->index(row, column);
        // The click goes to the viewport because visualRect() is in viewport coordinates and a
        // scroll area takes its mouse events there. The cell must be in view.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(cell).center());
    }

    // Sends each key to whatever has the focus, as a keyboard does.
    static void type(const QString &text)
    {
        // The focus widget is looked up again for each character: the first may go to the grid and
        // open an editor, which must then get the rest. toLatin1() gives 0 for a character outside
        // Latin-1, so only Latin-1 text can be typed this way.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    // The editor commits on Return through a queued call, as the event loop would run it.
    static void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }

    // Reads the display role from the model, which is what the view draws, while Cells() asks the
    // grid itself. Comparing both shows that a stored text is also the one on screen.
    [[nodiscard]] QString shown(int column, int row) const
    {
        return grid->model()->index(row, column).data().toString();
    }

    // Must stay the first member: members are initialised in the order of declaration, and the two
    // below take its address as their parent.
    QWidget window;
    TStringGrid *grid;
    QLineEdit *next;
};

// Qt Test finds the tests as private slots and runs them in the order they are declared here. A
// test function that is not a slot would not be run.
class tst_TStringGrid : public QObject
{
    Q_OBJECT

private slots:
    void startsAsFiveByFiveDataCellsWithoutHeaders();
    void countsBelowOneBecomeOne_data();
    void countsBelowOneBecomeOne();
    void shrinkingHidesTextsAndGrowingBackShowsThem();
    void cellsWrittenInAnUpdateAreShownAsOneBlock();
    void anUpdateCutShortByAnErrorStillShowsWhatWasWritten();
    void everyWriteInAStepIsUndoneAndRedone_data();
    void everyWriteInAStepIsUndoneAndRedone();
    void aWriteOutsideAStepIsRefusedUnwritten_data();
    void aWriteOutsideAStepIsRefusedUnwritten();
    void typingIntoACellReplacesItsText();
    void keysLeaveACellAsInASpreadsheet_data();
    void keysLeaveACellAsInASpreadsheet();
    void enterStaysAtTheLastRow();
    void screenReadersHearWhereTheyAre();
    void aTooltipGivesTheTextACellCutsShort_data();
    void aTooltipGivesTheTextACellCutsShort();
    void gridLinesAreEvenAtAnyScale_data();
    void gridLinesAreEvenAtAnyScale();
    void openingACellInPlaceReadsItsText_data();
    void openingACellInPlaceReadsItsText();
    void gridLinesStandOutOnADarkPalette_data();
    void gridLinesStandOutOnADarkPalette();
    void dimmedCellsAreDrawnPaleYetReadable_data();
    void dimmedCellsAreDrawnPaleYetReadable();
    void aSelectedDimmedCellIsReadableInEveryStyle_data();
    void aSelectedDimmedCellIsReadableInEveryStyle();
    void typingChangesNothingWithoutEditing();
    void tabLeavesTheGrid();
    void tabInACellEditorCommitsAndLeavesTheGrid();
    void escapeInACellEditorKeepsTheOldText();
    void selectionIsTheSelectedBlockOrTheCurrentCell();
    void typedTextGoesToTheHandlerWhenThereIsOne();
};

void tst_TStringGrid::startsAsFiveByFiveDataCellsWithoutHeaders()
{
    TStringGrid grid;
    QCOMPARE(grid.ColCount(), 5);
    QCOMPARE(grid.RowCount(), 5);
    // The model is asked as well as the grid, since the view lays out its cells from the model's
    // counts.
    QCOMPARE(grid.model()->columnCount(), 5);
    QCOMPARE(grid.model()->rowCount(), 5);
    QVERIFY(grid.horizontalHeader()->isHidden());
    QVERIFY(grid.verticalHeader()->isHidden());
    QCOMPARE(grid.columnWidth(0), 65);
    QCOMPARE(grid.rowHeight(0), 25);
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 5; ++row)
            QCOMPARE(grid.Cells(column, row), QString());
}

void tst_TStringGrid::countsBelowOneBecomeOne_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("zero") << 0;
    QTest::newRow("minus one") << -1;
    // Arithmetic on the count before it is raised to 1, such as count - 1, would overflow here
    // though it works for 0 and -1.
    QTest::newRow("smallest int") << std::numeric_limits<int>::min();
}

void tst_TStringGrid::countsBelowOneBecomeOne()
{
    QFETCH(int, count);
    TStringGrid grid;
    grid.setColCount(count);
    grid.setRowCount(count);
    QCOMPARE(grid.ColCount(), 1);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.model()->columnCount(), 1);
    QCOMPARE(grid.model()->rowCount(), 1);
}

void tst_TStringGrid::shrinkingHidesTextsAndGrowingBackShowsThem()
{
    TStringGrid grid;
    grid.setCells(0, 0, QStringLiteral("corner"));
    grid.setCells(4, 4, QStringLiteral("far"));
    // Column 1 survives the cut to 2 x 2 but row 3 does not, so this text is hidden by the row
    // count alone, while (4, 4) falls outside both counts.
    grid.setCells(1, 3, QStringLiteral("low"));

    grid.setColCount(2);
    grid.setRowCount(2);
    QCOMPARE(grid.model()->columnCount(), 2);
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("corner"));

    grid.setColCount(5);
    grid.setRowCount(5);
    QCOMPARE(grid.model()->index(4, 4).data().toString(), QStringLiteral("far"));
    // The cell written as column 1, row 3 is index(3, 1) in the model.
    QCOMPARE(grid.model()->index(3, 1).data().toString(), QStringLiteral("low"));
    // A cell that was never written must come back empty, not with a text moved there from
    // elsewhere.
    QCOMPARE(grid.model()->index(2, 2).data().toString(), QString());
}

// A million cells written one by one must not cost a million repaint notices.
void tst_TStringGrid::cellsWrittenInAnUpdateAreShownAsOneBlock()
{
    TStringGrid first;
    TStringGrid second;
    QSignalSpy firstChanges(first.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy secondChanges(second.model(), &QAbstractItemModel::dataChanged);
    {
        // One update can cover several grids. It lasts until the closing brace, where its
        // destructor sends the notices held back so far.
        const GridUpdate update({&first, &second});
        // The far corner is written before the near one, so the block has to grow towards the top
        // left: after (4, 4) and then (0, 0) it spans the whole 5 x 5 grid.
        first.setCellAsInteger(4, 4, -7);
        first.setCells(0, 0, QStringLiteral("$A"));
        second.setCellAsInteger(2, 1, 3);
        // Only the notice waits for the end of the update; the model already answers with the new
        // text.
        QCOMPARE(first.model()->index(4, 4).data().toString(), QStringLiteral("-7"));
        QCOMPARE(firstChanges.count() + secondChanges.count(), 0);
    }
    QCOMPARE(firstChanges.count(), 1);
    QCOMPARE(secondChanges.count(), 1);
    // The arguments of dataChanged are the top left index and then the bottom right one.
    QCOMPARE(firstChanges.first().at(0).toModelIndex(), first.model()->index(0, 0));
    QCOMPARE(firstChanges.first().at(1).toModelIndex(), first.model()->index(4, 4));
    // The text "$A" is read as a hexadecimal number, 10.
    QCOMPARE(first.CellAsInteger(0, 0), 10);

    // Outside an update each cell is shown as it is written.
    first.setCellAsInteger(1, 1, 5);
    QCOMPARE(firstChanges.count(), 2);
}

namespace {

// Each way a grid's cells or size can be written.
enum class Write { Cells, CellAsInteger, ColumnAsIntegers, Block, ColCount, RowCount, Typing };

// Shared by two tests, so that undo and refusal are checked for the same ways of writing. Call it
// from a _data function, because the column and rows go into the table being filled at that
// moment. A new value of Write needs a row here and a case in writeBy().
void addWrites()
{
    QTest::addColumn<Write>("write");
    QTest::newRow("setCells") << Write::Cells;
    QTest::newRow("setCellAsInteger") << Write::CellAsInteger;
    QTest::newRow("setColumnAsIntegers") << Write::ColumnAsIntegers;
    QTest::newRow("setBlock") << Write::Block;
    QTest::newRow("setColCount") << Write::ColCount;
    QTest::newRow("setRowCount") << Write::RowCount;
    QTest::newRow("typing into a cell") << Write::Typing;
}

// Twice over, the second time partly over what the first wrote.
void writeBy(TStringGrid &grid, Write way, int pass)
{
    switch (way) {
    case Write::Cells:
        // Pass 0 puts "x0" in (1, 1), which fillSome() has filled, and pass 1 puts "x1" in (2, 1),
        // which was empty.
        grid.setCells(1 + pass, 1, QStringLiteral("x%1").arg(pass));
        break;
    case Write::CellAsInteger:
        // Writes 7 and then 1000007, in neighbouring cells.
        grid.setCellAsInteger(pass, 0, 7 + pass * 1000000);
        break;
    case Write::ColumnAsIntegers:
        // The start moves on by one with the pass, so the second run of three values overlaps the
        // first. 1 << 30 is 1073741824, the number fillSome() writes as text.
        grid.setColumnAsIntegers(2, pass, std::vector<std::int32_t>{1, 1 << 30, -3});
        break;
    case Write::Block: {
        // A 2 x 2 block with a text in one corner, a number in the opposite one and nothing put in
        // the other two.
        CellBlock block{2, 2, {}};
        block.cells.setText(0, 0, QStringLiteral("b"));
        block.cells.setNumber(1, 1, 9);
        grid.setBlock({pass, 1}, block);
        break;
    }
    case Write::ColCount:
        // From 5 columns to 3 and then to 7, so one step both narrows and widens the grid.
        grid.setColCount(3 + pass * 4);
        break;
    case Write::RowCount:
        // From 5 rows to 9 and then to 2. Undoing the step must give 5 again, not the 9 that stood
        // in between.
        grid.setRowCount(9 - pass * 7);
        break;
    case Write::Typing:
        // Setting the edit role on the model is how an item view's editor hands over its text, so
        // this takes the path of typing without a window.
        grid.model()->setData(grid.model()->index(pass, 0), QStringLiteral("typed"), Qt::EditRole);
        break;
    }
}

// What a grid shows and hides, and its size.
QStringList everything(const TStringGrid &grid)
{
    // The size comes first, as "5x5", because a change of size alone may leave the texts the same.
    QStringList texts{QStringLiteral("%1x%2").arg(grid.ColCount()).arg(grid.RowCount())};
    // Reads 10 x 10 cells whatever the size of the grid, so that texts hidden by a smaller size
    // are compared too. The largest size writeBy() sets is 7 columns or 9 rows; a larger one would
    // need a wider range here.
    for (int column = 0; column < 10; ++column)
        for (int row = 0; row < 10; ++row)
            texts << grid.Cells(column, row);
    return texts;
}

// Fill the grid before setWritesRecorded(true): from then on a write outside a step throws.
void fillSome(TStringGrid &grid)
{
    grid.setGoEditing(true);
    grid.setCells(0, 0, QStringLiteral("a"));
    grid.setCells(1, 1, QStringLiteral("5"));
    grid.setCells(2, 2, QStringLiteral("1073741824"));
    // Kept as the number 7 it would lose its zeros, so this shows whether texts come back
    // character for character.
    grid.setCells(3, 3, QStringLiteral("007"));
}

} // namespace

// However it is written, a grid keeps what each cell and its size held
// before a step first wrote them: undoing the step brings that back,
// redoing it what the step wrote.
void tst_TStringGrid::everyWriteInAStepIsUndoneAndRedone_data()
{
    addWrites();
}

void tst_TStringGrid::everyWriteInAStepIsUndoneAndRedone()
{
    QFETCH(Write, write);
    TStringGrid grid;
    fillSome(grid);
    grid.setWritesRecorded(true);
    const QStringList before = everything(grid);

    grid.BeginStep();
    // Both passes belong to one step, so undoing must restore what stood before the first, not
    // what the first left for the second.
    writeBy(grid, write, 0);
    writeBy(grid, write, 1);
    GridChange change = grid.EndStep();
    const QStringList after = everything(grid);
    // Without this, a write that did nothing would pass the comparisons below.
    QVERIFY(after != before);
    QVERIFY(!change.isEmpty());

    // Exchange() swaps the grid's state with the one held in the change. After this call the
    // change holds what the step wrote, so passing the same object again redoes it.
    grid.Exchange(change);
    QCOMPARE(everything(grid), before);
    grid.Exchange(change);
    QCOMPARE(everything(grid), after);
}

// A write that would go around the history is caught in every build, before
// it changes anything.
void tst_TStringGrid::aWriteOutsideAStepIsRefusedUnwritten_data()
{
    addWrites();
}

void tst_TStringGrid::aWriteOutsideAStepIsRefusedUnwritten()
{
    QFETCH(Write, write);
    TStringGrid grid;
    fillSome(grid);
    grid.setWritesRecorded(true);
    const QStringList before = everything(grid);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, writeBy(grid, write, 0));
    // The snapshot covers size and hidden cells, so a write that threw halfway through would show
    // up here.
    QCOMPARE(everything(grid), before);
}

void tst_TStringGrid::anUpdateCutShortByAnErrorStillShowsWhatWasWritten()
{
    TStringGrid grid;
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    try {
        // Declared inside the try block so that its destructor runs while the exception unwinds,
        // before the handler. The notice has therefore been sent by the time the count is checked.
        const GridUpdate update({&grid});
        grid.setCellAsInteger(0, 0, 1);
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(changes.count(), 1);
    QCOMPARE(grid.Cells(0, 0), QStringLiteral("1"));
}

void tst_TStringGrid::typingIntoACellReplacesItsText()
{
    GridWindow w(true);
    QVERIFY(w.show());
    // Typing must replace this text: an editor that kept it would end with something like
    // "old-42". The minus sign has to open the cell just as a digit does.
    w.grid->setCells(1, 2, QStringLiteral("old"));
    const QSignalSpy refused(w.grid, &TStringGrid::typingRefused);

    w.clickCell(1, 2);
    GridWindow::type(QStringLiteral("-42"));
    GridWindow::press(Qt::Key_Return);
    QCOMPARE(w.grid->Cells(1, 2), QStringLiteral("-42"));
    QCOMPARE(w.shown(1, 2), QStringLiteral("-42"));

    // Return has moved the current cell down a row, so the cell must be clicked again. This time
    // the new text is shorter than the one it replaces.
    w.clickCell(1, 2);
    GridWindow::type(QStringLiteral("7"));
    GridWindow::press(Qt::Key_Return);
    QCOMPARE(w.grid->Cells(1, 2), QStringLiteral("7"));
    // With editing on, typing is accepted and the refusal signal stays silent.
    QCOMPARE(refused.count(), 0);
}

// From cell (1, 1) of a 3 x 3 grid holding "old": open it by typing "5" or
// with F2 then "5", press a key, and see what the cell holds and where the grid
// stands. A key that stays in the text is followed by "x" and Enter.
void tst_TStringGrid::keysLeaveACellAsInASpreadsheet_data()
{
    QTest::addColumn<bool>("byTyping");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    // Held as (column, row), so Right from (1, 1) gives (2, 1) and Down gives (1, 2).
    QTest::addColumn<QPoint>("current");

    const Qt::KeyboardModifiers none;
    QTest::newRow("entry, Right") << true << int(Qt::Key_Right) << none << "5" << QPoint(2, 1);
    QTest::newRow("entry, Left") << true << int(Qt::Key_Left) << none << "5" << QPoint(0, 1);
    QTest::newRow("entry, Up") << true << int(Qt::Key_Up) << none << "5" << QPoint(1, 0);
    QTest::newRow("entry, Down") << true << int(Qt::Key_Down) << none << "5" << QPoint(1, 2);
    QTest::newRow("entry, Enter") << true << int(Qt::Key_Return) << none << "5" << QPoint(1, 2);
    QTest::newRow("entry, keypad Enter") << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                         << "5" << QPoint(1, 2);
    QTest::newRow("entry, Shift+Enter") << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                        << "5" << QPoint(1, 0);
    // Escape gives up the typed "5" and leaves the grid where it was.
    QTest::newRow("entry, Escape") << true << int(Qt::Key_Escape) << none << "old" << QPoint(1, 1);
    // F2 keeps "old" with the caret at its end, and "5" makes it "old5". Left puts the caret
    // before the 5, "x" makes it "oldx5", and Enter commits and moves down. An entry begun by
    // typing would have moved to the next cell on the same Left.
    QTest::newRow("edit, Left stays in the text") << false << int(Qt::Key_Left) << none << "oldx5" << QPoint(1, 2);
    // Home takes the caret to the start, so the "x" lands before "old".
    QTest::newRow("edit, Home stays in the text") << false << int(Qt::Key_Home) << none << "xold5" << QPoint(1, 2);
    QTest::newRow("edit, Up") << false << int(Qt::Key_Up) << none << "old5" << QPoint(1, 0);
    QTest::newRow("edit, Down") << false << int(Qt::Key_Down) << none << "old5" << QPoint(1, 2);
    QTest::newRow("edit, Enter") << false << int(Qt::Key_Return) << none << "old5" << QPoint(1, 2);
}

void tst_TStringGrid::keysLeaveACellAsInASpreadsheet()
{
    QFETCH(bool, byTyping);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QPoint, current);

    GridWindow w(true);
    // In a 3 x 3 grid the middle cell has a neighbour on each side, so no move is stopped by an
    // edge.
    w.grid->setColCount(3);
    w.grid->setRowCount(3);
    QVERIFY(w.show());
    w.grid->setCells(1, 1, QStringLiteral("old"));
    w.clickCell(1, 1);
    if (!byTyping)
        GridWindow::press(Qt::Key_F2);
    GridWindow::type(QStringLiteral("5"));
    // Sent directly because press() takes no modifiers.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    // Focus tells whether the key ended the editing: it is back on the grid once the editor has
    // closed.
    if (QApplication::focusWidget() != w.grid) { // still in the text
        GridWindow::type(QStringLiteral("x"));
        GridWindow::press(Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QCOMPARE(w.grid->Cells(1, 1), text);
    QCOMPARE(QPoint(w.grid->currentIndex().column(), w.grid->currentIndex().row()), current);
}

void tst_TStringGrid::enterStaysAtTheLastRow()
{
    GridWindow w(true);
    w.grid->setRowCount(2);
    QVERIFY(w.show());
    w.clickCell(0, 1);
    GridWindow::type(QStringLiteral("1"));
    GridWindow::press(Qt::Key_Return);
    // The first Return commits the "1" and has no row to go down to. The second finds no editor
    // open and must neither move nor add a row.
    GridWindow::press(Qt::Key_Return);
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(1, 0));
    QCOMPARE(w.grid->RowCount(), 2);
    QCOMPARE(w.grid->Cells(0, 1), QStringLiteral("1"));
}

// The headers stay hidden, but a cell's column and row are named for a
// screen reader, and so is the cell being typed into.
void tst_TStringGrid::screenReadersHearWhereTheyAre()
{
    GridWindow w(true);
    // The editor's name begins with this one, so a user with several grids hears which one is
    // being typed into.
    w.grid->setAccessibleName(QStringLiteral("Первое слагаемое"));
    QVERIFY(w.show());
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(w.grid);
    QVERIFY(grid != nullptr && grid->tableInterface() != nullptr);
    // (Read through the table: Qt 6.4's header cell interfaces are made afresh on each call and never freed.)
    QCOMPARE(grid->tableInterface()->columnDescription(2), QStringLiteral("Столбец 3"));
    // Indexes count from zero but spoken numbers from one: index 1 is row 2 and index 2 is column
    // 3.
    QCOMPARE(grid->tableInterface()->rowDescription(1), QStringLiteral("Строка 2"));
    QVERIFY(w.grid->horizontalHeader()->isHidden() && w.grid->verticalHeader()->isHidden());
    QCOMPARE(w.grid->model()->index(1, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Строка 2, столбец 3"));

    w.clickCell(2, 1);
    GridWindow::type(QStringLiteral("7"));
    // Typing has opened the editor and given it the focus, so this is the editor's interface and
    // not the grid's.
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    QCOMPARE(editor->role(), QAccessible::EditableText);
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Первое слагаемое, строка 2, столбец 3"));
    // Commits the 7, which the cell's own name is then expected to give.
    GridWindow::press(Qt::Key_Return);

    // A cell with no text has a name, or a row read out would skip it; what is seen stays empty.
    QCOMPARE(grid->tableInterface()->cellAt(1, 2)->text(QAccessible::Name), QStringLiteral("7"));
    QCOMPARE(grid->tableInterface()->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("пусто"));
    // The word for an empty cell is only for the screen reader and must not leak into the text
    // that is drawn.
    QCOMPARE(w.shown(1, 1), QString());
}

void tst_TStringGrid::gridLinesAreEvenAtAnyScale_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("cells") << false;
    QTest::newRow("selected cells") << true;
}

// Run also at other scales (QT_SCALE_FACTOR): each line the same whole
// number of device pixels wide, where the view puts it.
void tst_TStringGrid::gridLinesAreEvenAtAnyScale()
{
    QFETCH(bool, selected);
    GridWindow w(false);
    QVERIFY(w.show());
    // A selected cell's colour reaches its lines, with no strip of the background between.
    if (selected)
        w.grid->selectAll();
    // The image is in device pixels while the view's positions are logical ones, hence the ratio
    // applied to each coordinate below.
    const QImage shot = w.grid->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    // A line of one logical pixel, rounded to whole device pixels and never less than one: 1 at a
    // ratio of 1.25, 2 at 1.5.
    const int thickness = std::max(1, qRound(ratio));
    const QRect cell = w.grid->visualRect(w.grid->model()->index(2, 2));
    // The cells are empty, so the centre of one shows the plain cell colour, with no ink of a
    // text.
    const QRgb inside = shot.pixel(QPoint(cell.center().x(), cell.center().y()) * ratio);
    // Makes sure the sample is the selection colour exactly when the cells are selected; the scan
    // below treats any other colour as a line.
    QCOMPARE(QColor(inside) == w.grid->palette().color(QPalette::Highlight), selected);
    // The starts of the runs of line pixels across the cells' middle, each as wide as it should be.
    // The lines of the cells in view.
    QList<int> columns;
    QList<int> rows;
    for (int i = 0; i < 5; ++i) {
        const auto device = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
        // A column's line is its last logical pixel. For column 0, 65 wide, that is 64, or device
        // pixel 96 at a ratio of 1.5. Column 4 would have its line at 324, beyond a grid 300 wide,
        // so it is left out.
        if (const int x = device(w.grid->columnViewportPosition(i) + w.grid->columnWidth(i) - 1); x < shot.width())
            columns << x;
        if (const int y = device(w.grid->rowViewportPosition(i) + w.grid->rowHeight(i) - 1); y < shot.height())
            rows << y;
    }
    // Walks one strip of pixels through the middle of cell (2, 2), along a row of the image or
    // down a column, and returns where each run of another colour starts. The strip stays clear of
    // the lines that run beside it.
    const auto lineStarts = [&](bool across) {
        QList<int> starts;
        // Up to the end of the last line in view: past it there are no cells.
        const int length = std::min(across ? shot.width() : shot.height(),
                                    (across ? columns : rows).constLast() + thickness);
        const int at = static_cast<int>((across ? cell.center().y() : cell.center().x()) * ratio);
        for (int i = 0; i < length;) {
            const auto pixel = [&](int j) { return across ? shot.pixel(j, at) : shot.pixel(at, j); };
            if (pixel(i) == inside) {
                ++i;
                continue;
            }
            int end = i;
            // Takes in the whole run. It covers at least the pixel at i, so setting i to its end
            // moves the scan forward and the loop finishes.
            while (end < length && pixel(end) != inside)
                ++end;
            if (end - i != thickness)
                qWarning() << (across ? "column" : "row") << "line at" << i << "is" << end - i << "pixels wide";
            // A run of the wrong width is entered as -1, which is no position, so the comparison
            // with the expected list fails. The warning above says where it was.
            starts << (end - i == thickness ? i : -1);
            i = end;
        }
        return starts;
    };
    QCOMPARE(lineStarts(true), columns);
    QCOMPARE(lineStarts(false), rows);
}

void tst_TStringGrid::openingACellInPlaceReadsItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("heard");
    QTest::newRow("a number") << "42" << "42";
    QTest::newRow("nothing") << "" << "пусто";
    // Of 300 characters, 100 and an ellipsis are read out.
    QTest::newRow("a long text, its beginning")
        << QString(300, u'7') << QString(100, u'7') + u'…';
}

// A screen reader reads an editor's text only when it is selected, and F2 leaves it unselected.
void tst_TStringGrid::openingACellInPlaceReadsItsText()
{
    QFETCH(QString, text);
    QFETCH(QString, heard);
    GridWindow w(true);
    w.grid->setCells(1, 1, text);
    QVERIFY(w.show());
    w.clickCell(1, 1);
    GridWindow::press(Qt::Key_F2);
    // Gives an empty string while there is no notice or it is hidden, so a notice left in place
    // but not shown does not count as heard. It is looked up on each call because it may be
    // created only after the first try.
    const auto said = [&w]() -> QString {
        const auto *notice = w.grid->findChild<SpokenNotice *>();
        return notice != nullptr && notice->isVisible() ? notice->accessibleName() : QString();
    };
    // Tries again for a while, since the notice need not be there as soon as the key has been
    // handled.
    QTRY_COMPARE(said(), heard);
}

void tst_TStringGrid::aTooltipGivesTheTextACellCutsShort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::newRow("fits") << "-21474" << "Строка 2, столбец 3";
    QTest::newRow("empty") << "" << "Строка 2, столбец 3";
    // These 22 characters are too wide for a column of 65 pixels, so the tip adds them after the
    // cell's place; the shorter texts above give the place alone.
    QTest::newRow("cut short") << "-2147483648-2147483648" << "Строка 2, столбец 3: -2147483648-2147483648";
}

void tst_TStringGrid::aTooltipGivesTheTextACellCutsShort()
{
    QFETCH(QString, text);
    QFETCH(QString, tip);
    GridWindow w(false);
    QVERIFY(w.show());
    w.grid->setCells(2, 1, text);
    const QPoint at = w.grid->visualRect(w.grid->model()->index(1, 2)).center();
    // The event is built and sent by hand, so the test need not rest the pointer and wait. It
    // carries the same point twice, in the viewport's coordinates and on the screen.
    QHelpEvent event(QEvent::ToolTip, at, w.grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(w.grid->viewport(), &event);
    QTRY_COMPARE(QToolTip::text(), tip);
    // The tooltip belongs to the whole application, so one left open could be taken for the next
    // row's.
    QToolTip::hideText();
}

void tst_TStringGrid::gridLinesStandOutOnADarkPalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("cells");
    QTest::addColumn<QColor>("text");
    QTest::newRow("Fusion's usual dark") << QColor(53, 53, 53) << QColor(42, 42, 42) << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::black) << QColor(200, 200, 200);
    QTest::newRow("dark blue") << QColor(20, 24, 40) << QColor(10, 12, 24) << QColor(230, 230, 240);
}

// Read off the painted grid as a user sees it, against WCAG's 3 : 1 for what must be seen.
void tst_TStringGrid::gridLinesStandOutOnADarkPalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, cells);
    QFETCH(QColor, text);
    QPalette dark;
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::Base, cells);
    dark.setColor(QPalette::Text, text);
    GridWindow w(false);
    w.window.setPalette(dark);
    QVERIFY(w.show());
    const QImage shot = w.grid->viewport()->grab().toImage();
    // A cell that is neither current nor selected.
    const QRect cell = w.grid->visualRect(w.grid->model()->index(1, 1));
    // visualRect() leaves out the grid line, so the pixel just past its right edge is the line.
    // Column 1 starts at 65 and its cell ends at 128, with the line at 129.
    const QColor line = shot.pixelColor(cell.right() + 1, cell.center().y());
    const QColor inside = shot.pixelColor(cell.center());
    // Relative luminance, from 0 for black to 1 for white: each channel is turned from its sRGB
    // value into linear light, then weighted by how bright it looks.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // The lighter luminance goes on top, so the ratio is at least 1 whichever of the two colours
    // is lighter. On black cells a line needs a luminance of 0.1 to pass: 0.15 / 0.05 is 3.
    const double ratio = (std::max(luminance(line), luminance(inside)) + 0.05)
                         / (std::min(luminance(line), luminance(inside)) + 0.05);
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3 : 1").arg(line.name(), inside.name()).arg(ratio)));
}

void tst_TStringGrid::dimmedCellsAreDrawnPaleYetReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("the style's own") << QApplication::palette();
    const auto palette = [](QColor window, QColor cells, QColor text, QColor disabledText) {
        QPalette made;
        made.setColor(QPalette::Window, window);
        made.setColor(QPalette::Base, cells);
        made.setColor(QPalette::Text, text);
        // Must follow the line above, which sets the text colour for each colour group, the
        // disabled one included, and would overwrite this.
        made.setColor(QPalette::Disabled, QPalette::Text, disabledText);
        return made;
    };
    QTest::newRow("Fusion's usual dark") << palette(QColor(53, 53, 53), QColor(42, 42, 42), Qt::white,
                                                    QColor(127, 127, 127));
    // Disabled text here has a contrast of only about 1.2 : 1 with the cell, and in the dark row
    // below about 1.1 : 1. Drawing a dimmed cell in that colour unchanged would fail.
    QTest::newRow("light, disabled text barely off white")
        << palette(QColor(239, 239, 239), Qt::white, Qt::black, QColor(235, 235, 235));
    QTest::newRow("dark, disabled text barely off black")
        << palette(Qt::black, Qt::black, QColor(200, 200, 200), QColor(20, 20, 20));
}

// The darkest (on a dark palette, lightest) ink in a dimmed cell against the
// cell, as painted: WCAG's 3 : 1, and plainly paler than a cell not dimmed.
void tst_TStringGrid::dimmedCellsAreDrawnPaleYetReadable()
{
    QFETCH(QPalette, palette);
    GridWindow w(false);
    w.window.setPalette(palette);
    w.grid->setCells(1, 1, QStringLiteral("888888"));
    // The same text in a cell that is not dimmed, so that dimming is the only reason for the ink
    // to differ.
    w.grid->setCells(2, 1, QStringLiteral("888888"));
    w.grid->setDimming([](int column, int row) { return column == 1 && row == 1; }, QStringLiteral("устарело"),
                       QStringLiteral("нажмите Расчет"));
    QVERIFY(w.show());
    // With no current cell, neither of the two is drawn with a mark of its own.
    w.grid->setCurrentIndex({});
    const QImage shot = w.grid->viewport()->grab().toImage();
    const auto strongestInk = [&](int column) {
        // Drawn in by a pixel on each side to keep the grid lines out of the measurement. The
        // corner is then free of text and gives the background.
        const QRect cell = w.grid->visualRect(w.grid->model()->index(1, column)).adjusted(1, 1, -1, -1);
        const QColor background = shot.pixelColor(cell.topLeft());
        double strongest = 1;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                strongest = std::max(strongest, contrast(shot.pixelColor(x, y), background));
        return strongest;
    };
    const double dimmed = strongestInk(1);
    const double plain = strongestInk(2);
    QVERIFY2(dimmed >= 3.0, qPrintable(QStringLiteral("dimmed %1 : 1").arg(dimmed)));
    // Readable is not enough; the cell must also look dimmed. If plain text reaches 21 : 1, the
    // dimmed text must stay below 16.8 : 1.
    QVERIFY2(dimmed < plain * 0.8, qPrintable(QStringLiteral("dimmed %1 : 1, plain %2 : 1").arg(dimmed).arg(plain)));
    // Heard as a screen reader reads a row: the mark on the dimmed cell's own name.
    QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(w.grid)->tableInterface();
    QCOMPARE(cells->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("888888, устарело"));
    QCOMPARE(cells->cellAt(1, 1)->text(QAccessible::Description), QStringLiteral("нажмите Расчет"));
    QCOMPARE(cells->cellAt(1, 2)->text(QAccessible::Name), QStringLiteral("888888"));
    // A cell that is not dimmed gets neither the mark nor the hint.
    QCOMPARE(cells->cellAt(1, 2)->text(QAccessible::Description), QString());
}

void tst_TStringGrid::aSelectedDimmedCellIsReadableInEveryStyle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<bool>("gridFocused");
    for (const QString &style : QStyleFactory::keys()) {
        // The style is created only to ask for its palette and is deleted at the end of this
        // statement; the palette is a copy and outlives it.
        const QPalette own = std::unique_ptr<QStyle>(QStyleFactory::create(style))->standardPalette();
        QTest::addRow("%s, the grid with the keyboard", qPrintable(style)) << style << own << true << true;
        QTest::addRow("%s, the keyboard elsewhere", qPrintable(style)) << style << own << true << false;
        QTest::addRow("%s, another window active", qPrintable(style)) << style << own << false << false;
    }
    // As Windows' own look draws a selection in a window without the keyboard.
    QPalette pale = QApplication::palette();
    pale.setColor(QPalette::Active, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    pale.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    // Only the inactive colours are nearly white. Ink worked out from the active blue would be
    // lost on them, so this row needs a window that is not active.
    pale.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xf5, 0xf5, 0xf5));
    pale.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    QTest::newRow("a nearly white selection in a window without the keyboard")
        << QStringLiteral("Fusion") << pale << false << false;
}

// Each style draws a selection its own way, and may draw it another way in
// a window without the keyboard (Windows' nearly white): the pale ink of a
// dimmed cell is worked out from the colours of the state it is drawn in.
void tst_TStringGrid::aSelectedDimmedCellIsReadableInEveryStyle()
{
    QFETCH(QString, style);
    QFETCH(QPalette, palette);
    QFETCH(bool, windowActive);
    QFETCH(bool, gridFocused);
    GridWindow w(false);
    QStyle *drawn = QStyleFactory::create(style);
    // setStyle() does not take ownership, so the style is made a child of the window, which
    // deletes it.
    drawn->setParent(&w.window);
    w.window.setStyle(drawn);
    w.window.setPalette(palette);
    w.grid->setCells(1, 1, QStringLiteral("888888"));
    w.grid->setDimming([](int column, int row) { return column == 1 && row == 1; }, QStringLiteral("устарело"),
                       QStringLiteral("нажмите Расчет"));
    QVERIFY(w.show());
    w.grid->setCurrentIndex({});
    // Selected through the selection model after the current cell was cleared, so the cell is
    // selected without being current.
    w.grid->selectionModel()->select(w.grid->model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
    (gridFocused ? static_cast<QWidget *>(w.grid) : w.next)->setFocus();
    // Declared outside the block below so that it still exists, and keeps the other window
    // inactive, when the grid is grabbed.
    QWidget other;
    if (!windowActive) {
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    const QImage shot = w.grid->viewport()->grab().toImage();
    // Two pixels in from each side, so that the corner taken as background is the selection's fill
    // and not its border.
    const QRect cell = w.grid->visualRect(w.grid->model()->index(1, 1)).adjusted(2, 2, -2, -2);
    const QColor background = shot.pixelColor(cell.topLeft());
    double strongest = 1;
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            strongest = std::max(strongest, contrast(shot.pixelColor(x, y), background));
    QVERIFY2(strongest >= 3.0, qPrintable(QStringLiteral("%1 : 1 on %2").arg(strongest).arg(background.name())));
}

void tst_TStringGrid::typingChangesNothingWithoutEditing()
{
    GridWindow w(false);
    QVERIFY(w.show());
    w.grid->setCells(0, 0, QStringLiteral("sum"));

    const QSignalSpy refused(w.grid, &TStringGrid::typingRefused);
    w.clickCell(0, 0);
    // First of three characters typed: this one on the plain grid, one after F2 and one after a
    // double click. With editing off none of them may open an editor, so each goes to the grid and
    // is refused.
    GridWindow::type(QStringLiteral("9"));
    GridWindow::press(Qt::Key_F2);
    GridWindow::type(QStringLiteral("9"));
    GridWindow::press(Qt::Key_Return);
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {},
                       w.grid->visualRect(w.grid->model()->index(0, 0)).center());
    GridWindow::type(QStringLiteral("9"));
    // An open editor would hold the focus instead.
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QCOMPARE(w.grid->Cells(0, 0), QStringLiteral("sum"));
    // Each character, and nothing else: not F2, Return, moves or commands.
    QCOMPARE(refused.count(), 3);
    // Copying and moving must still work in a grid that cannot be edited, so these keys are not
    // reported as refused typing.
    QTest::keyClick(w.grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.grid, Qt::Key_Right);
    QCOMPARE(refused.count(), 3);
}

void tst_TStringGrid::tabLeavesTheGrid()
{
    GridWindow w(true);
    QVERIFY(w.show());
    w.clickCell(0, 0);
    // Tab goes on to the next widget and not to the next cell, so a keyboard user is not held in
    // the grid.
    GridWindow::press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.next);
    QTest::keyClick(w.next, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.grid);
}

void tst_TStringGrid::tabInACellEditorCommitsAndLeavesTheGrid()
{
    GridWindow w(true);
    QVERIFY(w.show());
    w.clickCell(0, 0);
    GridWindow::type(QStringLiteral("12"));
    // Makes sure an editor is open; otherwise the Tab below would only repeat the test of leaving
    // the plain grid.
    QVERIFY(QApplication::focusWidget() != w.grid);
    GridWindow::press(Qt::Key_Tab);
    QCOMPARE(w.grid->Cells(0, 0), QStringLiteral("12"));
    // In an item view Tab often carries the editing on to the next cell, so the neighbour must be
    // untouched.
    QCOMPARE(w.grid->Cells(1, 0), QString());
    QCOMPARE(QApplication::focusWidget(), w.next);
}

void tst_TStringGrid::escapeInACellEditorKeepsTheOldText()
{
    GridWindow w(true);
    QVERIFY(w.show());
    w.grid->setCells(0, 0, QStringLiteral("5"));
    w.clickCell(0, 0);
    // Replaces the "5" in the editor only; the grid keeps its text until the editor commits.
    GridWindow::type(QStringLiteral("8"));
    GridWindow::press(Qt::Key_Escape);
    QCOMPARE(w.grid->Cells(0, 0), QStringLiteral("5"));
}

void tst_TStringGrid::selectionIsTheSelectedBlockOrTheCurrentCell()
{
    GridWindow w(true);
    QVERIFY(w.show());
    w.clickCell(2, 1);
    QCOMPARE(w.grid->Selection(), QRect(2, 1, 1, 1));
    w.clickCell(1, 3, Qt::ShiftModifier);
    // The rectangle is left column, top row, width and height. From (2, 1) to (1, 3) the block
    // covers columns 1 to 2 and rows 1 to 3, whichever corner was clicked first.
    QCOMPARE(w.grid->Selection(), QRect(1, 1, 2, 3));
    w.grid->clearSelection();
    // Clearing the selection leaves the current cell, the last one clicked, and the selection
    // falls back to it.
    QCOMPARE(w.grid->Selection(), QRect(1, 3, 1, 1));
}

void tst_TStringGrid::typedTextGoesToTheHandlerWhenThereIsOne()
{
    GridWindow w(true);
    QVERIFY(w.show());
    QStringList typed;
    w.grid->setOnSetEditText([&typed](int column, int row, const QString &text) {
        typed << QStringLiteral("%1,%2:%3").arg(column).arg(row).arg(text);
    });
    w.clickCell(1, 2);
    GridWindow::type(QStringLiteral("42"));
    GridWindow::press(Qt::Key_Return);
    // The handler is called once with the finished text, not once for each key, which would have
    // given "4" before "42".
    QCOMPARE(typed, QStringList{"1,2:42"});
    QCOMPARE(w.grid->Cells(1, 2), QString()); // the handler chose not to write it
}

// Supplies main() with the application object that widgets need. The include below brings in the
// code moc generates for a Q_OBJECT class declared in a source file.
QTEST_MAIN(tst_TStringGrid)
#include "tst_tstringgrid.moc"
