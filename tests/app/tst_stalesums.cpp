/*
 * Drives the real form through FormDriver and compares the cells marked stale in the sum grid with
 * those expected after each edit. init() brings a new form to the same summed 3 x 2 state before
 * each test and each data row; the tests then type, paste, undo, calculate or save from there, and
 * staleSums() reads the marks back. The addends lie in grid(1) and grid(2), their sums in grid(3).
 * Cells are written as QPoint(column, row), while model indexes take the row first. A test that
 * expects a message box must take its text from boxes_, since cleanup() fails on any left over.
 */
#include "app/StaleSums.h"
#include "app/Unit1.h"
#include "app/WindowHistory.h"
#include "support/ApplicationTestMain.h"
#include "support/FileDialogAnswerer.h"
#include "support/FormDriver.h"
#include "support/MessageBoxCatcher.h"
#include "vcl/SpokenNotice.h"
#include "vcl/TApplication.h"

#include <QAccessible>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using Cells = QList<QPoint>;

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Keeps a reference to the caller's count, so that variable has to be declared before the
    // counter and outlive it. Only showings after construction are counted; a widget already
    // visible starts at 0.
    ShowCounter(QWidget *widget, int &count)
        : count_(count)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++count_;
        // False lets the event go on to the widget, which is shown as it would be without the
        // counter.
        return false;
    }

private:
    int &count_;
};

// The sum grid says when what it shows is no longer the sum of the addends
// shown beside it, however they changed, and asks before such a sum is saved.
// Worked through the real window; what is stale is read as a screen reader
// reads it, from the sum grid's description and each cell's.
class tst_StaleSums : public QObject, private FormDriver
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachWayAnAddendChangesMarksItsSum_data();
    void eachWayAnAddendChangesMarksItsSum();
    void aSumIsStaleOnlyWhenItsAddendReadsAsAnotherNumber_data();
    void aSumIsStaleOnlyWhenItsAddendReadsAsAnotherNumber();
    void aRefusedCalculationLeavesTheSumsAfterTheRefusedCellStale();
    void undoAndRedoBringBackTheMarks();
    void aCellTypedAfterACalculationCostsTheHistoryAboutItsOwnSize_data();
    void aCellTypedAfterACalculationCostsTheHistoryAboutItsOwnSize();
    void oldSumsShownAgainAreStale();
    void theTooltipSaysTheSumIsStale();
    void aScreenReaderHearsOfStaleSumsWhenTheSumGridGetsTheKeyboard();
    void aStaleSumIsSavedOnlyWhenTheUserSaysSo_data();
    void aStaleSumIsSavedOnlyWhenTheUserSaysSo();

private:
    // Each value is one data row and one branch of the switch in the test; the two pastes share a
    // branch and differ only in the clipboard text.
    enum class Change { Typing, PasteBlock, PasteSameValues, Cut, Delete, Open, DropText, DropFile };

    // The sum cells marked stale, column by column; checks the grid's own
    // description says so exactly while any is.
    [[nodiscard]] Cells staleSums() const;
    void press(TStringGrid *grid, const QKeySequence &keys) const;
    void calculateAnew() const;

    // Declared before boxes_, so that even without cleanup() the catcher is destroyed first and
    // the form after it.
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<MessageBoxCatcher> boxes_;
    // One folder serves all tests and data rows. matrix.csv is written anew by each row that needs
    // it, WriteOnly truncating the old one, while the saving test needs a separate name for each
    // row.
    QTemporaryDir folder_;
};

// 3 x 2 matrices summed by hand: every sum current.
void tst_StaleSums::init()
{
    form_ = std::make_unique<TForm1>();
    QVERIFY(open(form_.get()));
    boxes_ = std::make_unique<MessageBoxCatcher>();
    // Columns come first, then rows: 3 and 2 give the two rows of three typed below.
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    tick(false, true);
    typeMatrix(grid(1), {{"1", "2", "3"}, {"4", "5", "6"}});
    typeMatrix(grid(2), {{"10", "20", "30"}, {"40", "50", "60"}});
    calculate();
    QCOMPARE(shown(grid(3)), (Texts{{"11", "22", "33"}, {"44", "55", "66"}}));
    // Every test relies on starting without marks; a mark seen later then comes from the test's
    // own steps.
    QCOMPARE(staleSums(), Cells());
}

void tst_StaleSums::cleanup()
{
    // Catches a box no test asked for, such as a question before saving sums that are current.
    QCOMPARE(boxes_->takeTexts(), QStringList());
    boxes_.reset();
    form_.reset();
}

// Walks the columns outside and the rows inside, and the lists compared with the result have to be
// in that order: {0, 1} comes before {1, 0}. A cell counts as stale when it has any description at
// all; one that differs from StaleSums::note() is still listed, with a warning that shows its
// text.
Cells tst_StaleSums::staleSums() const
{
    Cells stale;
    const QAbstractItemModel *sums = grid(3)->model();
    for (int column = 0; column < sums->columnCount(); ++column) {
        for (int row = 0; row < sums->rowCount(); ++row) {
            const QModelIndex cell = sums->index(row, column);
            const QString description = cell.data(Qt::AccessibleDescriptionRole).toString();
            if (!description.isEmpty()) {
                stale << QPoint(column, row);
                if (description != StaleSums::note())
                    qWarning("cell (%d, %d) described as '%s'", column, row, qPrintable(description));
            }
        }
    }
    const QString expected = stale.isEmpty() ? QString() : StaleSums::note();
    // The grid's own description may follow the cells' only after some events have run, so it is
    // waited for, up to qWaitFor's default limit. With no stale cell it has to become empty again.
    if (!QTest::qWaitFor([&] { return grid(3)->accessibleDescription() == expected; }))
        qWarning("the sum grid is described as '%s'", qPrintable(grid(3)->accessibleDescription()));
    return stale;
}

// Once any box or dialog has gone and the window has the keyboard again.
void tst_StaleSums::press(TStringGrid *grid, const QKeySequence &keys) const
{
    // Keys sent while a dialog is still closing would miss the grid: focus works only within the
    // active window, so both conditions are awaited before setFocus().
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), grid->window());
    grid->setFocus();
    QTest::keySequence(grid, keys);
}

// Ends a test by showing that a full calculation clears every mark. It needs addends that all read
// as numbers, or the calculation is refused and marks remain.
void tst_StaleSums::calculateAnew() const
{
    calculate();
    QCOMPARE(staleSums(), Cells());
}

void tst_StaleSums::eachWayAnAddendChangesMarksItsSum_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Cells>("stale");
    QTest::newRow("typing into the first") << Change::Typing << Cells{{1, 0}};
    QTest::newRow("a block pasted into the second") << Change::PasteBlock << Cells{{0, 1}, {1, 1}};
    // Pasting 40 and 50 over 40 and 50 is an edit that changes no addend, so it must mark nothing.
    QTest::newRow("a block pasted holding what was there") << Change::PasteSameValues << Cells{};
    QTest::newRow("a column cut from the second") << Change::Cut << Cells{{0, 0}, {0, 1}};
    QTest::newRow("Delete in the first") << Change::Delete << Cells{{2, 0}};
    // The file repeats 1 to 5 and differs only in its last number, -6 for 6, so one sum of six
    // goes stale though the whole matrix was read in.
    QTest::newRow("a file opened into the first") << Change::Open << Cells{{2, 1}};
    QTest::newRow("text dropped on the second") << Change::DropText << Cells{{1, 1}};
    // The file is dropped on cell (2, 1), yet the mark is expected at (0, 0), where 11 replaces
    // 10: a dropped file fills the matrix from its first cell, wherever it lands.
    QTest::newRow("a file dropped on the second") << Change::DropFile << Cells{{0, 0}};
}

void tst_StaleSums::eachWayAnAddendChangesMarksItsSum()
{
    QFETCH(Change, change);
    QFETCH(Cells, stale);
    const QString file = folder_.filePath(QStringLiteral("matrix.csv"));
    switch (change) {
    case Change::Typing:
        typeIntoCell(grid(1), 1, 0, QStringLiteral("1000"));
        break;
    case Change::PasteBlock:
    case Change::PasteSameValues:
        QGuiApplication::clipboard()->setText(change == Change::PasteBlock ? QStringLiteral("7\t8\n")
                                                                           : QStringLiteral("40\t50\n"));
        // One selected cell is enough for both values: the block spreads right from (0, 1) to (1,
        // 1).
        selectBlock(grid(2), QRect(0, 1, 1, 1));
        press(grid(2), QKeySequence::Paste);
        break;
    case Change::Cut:
        selectBlock(grid(2), QRect(0, 0, 1, 2));
        press(grid(2), QKeySequence::Cut);
        break;
    case Change::Delete:
        selectBlock(grid(1), QRect(2, 0, 1, 1));
        press(grid(1), QKeySequence::Delete);
        break;
    case Change::Open: {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("1,2,3\r\n4,5,-6\r\n") > 0);
        // Closing writes out the buffered text before the form reads the file.
        out.close();
        // Has to exist before the keys are pressed, as it answers the dialog they open, and stays
        // until the cell has changed.
        const FileDialogAnswerer answer(file);
        press(grid(1), QKeySequence::Open);
        // Waits for the value itself, since the file is read only after the dialog has been
        // answered and press() may return earlier.
        QTRY_COMPARE(grid(1)->Cells(2, 1), QStringLiteral("-6"));
        break;
    }
    case Change::DropText: {
        auto *text = new QMimeData;
        text->setText(QStringLiteral("0"));
        QVERIFY(drop(grid(2), text, {1, 1}));
        QTRY_COMPARE(grid(2)->Cells(1, 1), QStringLiteral("0"));
        break;
    }
    case Change::DropFile: {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("11,20,30\n40,50,60\n") > 0);
        out.close();
        auto *files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(file)});
        QVERIFY(drop(grid(2), files, {2, 1}));
        QTRY_COMPARE(grid(2)->Cells(0, 0), QStringLiteral("11"));
        break;
    }
    }
    // The sums themselves are as they were until Расчет.
    QCOMPARE(shown(grid(3)), (Texts{{"11", "22", "33"}, {"44", "55", "66"}}));
    // Compared after the sums, so a mark is known to lie beside the old number: typing 1000 over 2
    // leaves 22 shown at (1, 0) and marks it.
    QCOMPARE(staleSums(), stale);
    // An emptied addend is no number: filled again for Расчет.
    for (const QPoint cell : stale) {
        for (int number = 1; number <= 2; ++number)
            if (grid(number)->Cells(cell.x(), cell.y()).isEmpty())
                typeIntoCell(grid(number), cell.x(), cell.y(), QStringLiteral("0"));
    }
    calculateAnew();
}

void tst_StaleSums::aSumIsStaleOnlyWhenItsAddendReadsAsAnotherNumber_data()
{
    QTest::addColumn<QString>("typed"); // over the first addend's 2
    QTest::addColumn<bool>("stale");
    QTest::newRow("leading zero") << "02" << false;
    QTest::newRow("leading space and plus") << " +2" << false;
    QTest::newRow("hexadecimal") << "$2" << false;
    QTest::newRow("another number") << "20" << true;
    // The digits are the same as in "2", but the text does not read as a number, so no calculation
    // could give the sum shown.
    QTest::newRow("trailing space: refused") << "2 " << true;
    QTest::newRow("no number") << "два" << true;
}

// Расчет would read the same sum from "02" as from "2": it still holds.
void tst_StaleSums::aSumIsStaleOnlyWhenItsAddendReadsAsAnotherNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, stale);
    typeIntoCell(grid(1), 1, 0, typed);
    // The grid keeps the text just as typed, so an unmarked "02" shows that numbers are compared
    // and not texts.
    QCOMPARE(grid(1)->Cells(1, 0), typed);
    QCOMPARE(staleSums(), stale ? Cells{QPoint(1, 0)} : Cells());
}

// The sums before the refused cell are this Расчет's; those from it on are
// the last one's, whatever their addends hold.
void tst_StaleSums::aRefusedCalculationLeavesTheSumsAfterTheRefusedCellStale()
{
    typeIntoCell(grid(1), 1, 0, QStringLiteral("x"));
    typeIntoCell(grid(1), 0, 1, QStringLiteral("400"));
    // Two edits, two marks: (1, 0) holds no number now and (0, 1) has 400 in place of 4.
    QCOMPARE(staleSums(), (Cells{{0, 1}, {1, 0}}));
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList{QStringLiteral("'x' is not a valid integer value.")});
    // The calculation goes down each column in turn. It writes 11 and then 400 + 40 = 440 in
    // column 0, and stops at the 'x' in (1, 0), so the other four sums are left from init().
    QCOMPARE(shown(grid(3)), (Texts{{"11", "22", "33"}, {"440", "55", "66"}}));
    // (1, 1), (2, 0) and (2, 1) are marked although their addends never changed and 55, 33 and 66
    // are still right: the refused calculation did not reach them.
    QCOMPARE(staleSums(), (Cells{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // Putting the old value back does not make the old sum this Расчет's.
    typeIntoCell(grid(1), 1, 0, QStringLiteral("2"));
    QCOMPARE(staleSums(), (Cells{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    calculateAnew();
}

void tst_StaleSums::undoAndRedoBringBackTheMarks()
{
    // Written out as Ctrl+Y because the keys behind QKeySequence::Redo differ between platforms.
    const QKeySequence redo(Qt::CTRL | Qt::Key_Y);
    typeIntoCell(grid(2), 2, 1, QStringLiteral("0"));
    QCOMPARE(staleSums(), Cells{QPoint(2, 1)});
    calculateAnew();
    QCOMPARE(grid(3)->Cells(2, 1), QStringLiteral("6"));

    // Pressed in the first grid though the typing was in the second: the history belongs to the
    // window, not to one grid. Undo restores 66 together with its mark, because the second addend
    // is still 0 at that point.
    press(grid(1), QKeySequence::Undo); // the Расчет
    QCOMPARE(grid(3)->Cells(2, 1), QStringLiteral("66"));
    QCOMPARE(staleSums(), Cells{QPoint(2, 1)});
    // The addend is 60 again, and 6 + 60 is the 66 shown, so the mark goes without a calculation.
    press(grid(1), QKeySequence::Undo); // the typing
    QCOMPARE(staleSums(), Cells());
    // Redo runs the same states forwards: the typed 0 makes 66 stale, then the calculation writes
    // 6 + 0 = 6 and clears the mark.
    press(grid(1), redo);
    QCOMPARE(staleSums(), Cells{QPoint(2, 1)});
    press(grid(1), redo);
    QCOMPARE(staleSums(), Cells());
    QCOMPARE(grid(3)->Cells(2, 1), QStringLiteral("6"));
}

// What the sums' reading keeps of the typed-over cell counts towards the
// history's budget: wherever the cell lies, a few kilobytes with the step's own.
void tst_StaleSums::aCellTypedAfterACalculationCostsTheHistoryAboutItsOwnSize_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QPoint>("cell");
    QTest::newRow("the first of a row of 1000") << QStringLiteral("1000") << QStringLiteral("1") << QPoint(0, 0);
    // First and last cells are both tried, because a cost that grew with the cell's position would
    // show only at the far end.
    QTest::newRow("the last of a row of 1000") << QStringLiteral("1000") << QStringLiteral("1") << QPoint(999, 0);
    QTest::newRow("the last of a column of 1000") << QStringLiteral("1") << QStringLiteral("1000") << QPoint(0, 999);
}

void tst_StaleSums::aCellTypedAfterACalculationCostsTheHistoryAboutItsOwnSize()
{
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QPoint, cell);
    tick(true, false);
    enterCounts(columns, rows);
    calculateAnew();
    const auto *history = form_->findChild<WindowHistory *>();
    // Read after the calculation, so its own step is not counted; the difference taken below
    // covers the typing and the marking it causes.
    const std::size_t before = history->memoryUsed();
    typeIntoCell(grid(1), cell.x(), cell.y(), QStringLiteral("12"));
    QCOMPARE(staleSums(), Cells{cell});
    const std::size_t step = history->memoryUsed() - before;
    // The bound tells one cell from a copy of the whole line: 1000 cells at 8 bytes each would
    // already take 8000 bytes.
    QVERIFY2(step < 4096, QByteArray::number(static_cast<qulonglong>(step)).constData());
}

// Cells hidden by a smaller Расчет and shown again by growing the grids hold
// sums the last Расчет did not write.
void tst_StaleSums::oldSumsShownAgainAreStale()
{
    enterCounts(QStringLiteral("2"), QStringLiteral("2"));
    calculateAnew();
    // With these ticks the next calculate() grows the grids back to three columns but leaves the
    // third column's sums unmarked as its own.
    tick(false, false);
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    calculate();
    QCOMPARE(shown(grid(3)), (Texts{{"11", "22", "33"}, {"44", "55", "66"}}));
    // The numbers alone prove nothing, as 3 + 30 and 6 + 60 give 33 and 66 anyway. Only the marks
    // show that the last calculation covered columns 0 and 1.
    QCOMPARE(staleSums(), (Cells{{2, 0}, {2, 1}}));
}

void tst_StaleSums::theTooltipSaysTheSumIsStale()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("5"));
    QCOMPARE(staleSums(), Cells{QPoint(0, 0)});
    // Hovers over (1, 1), whose sum is current, while the stale one is at (0, 0): the tooltip adds
    // the note for the grid as a whole. Its row and column are counted from 1.
    const QPoint at = grid(3)->visualRect(grid(3)->model()->index(1, 1)).center();
    QHelpEvent hover(QEvent::ToolTip, at, grid(3)->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid(3)->viewport(), &hover);
    QCOMPARE(QToolTip::text(), QStringLiteral("Строка 2, столбец 2\n") + StaleSums::note());
    // The tip is shared by the whole application, so it is hidden here and not left for later
    // tests.
    QToolTip::hideText();
    calculateAnew();
    QCOMPARE(grid(3)->toolTip(), QString());
}

// Spoken as a notice unless the cell that gets the keyboard says it itself.
void tst_StaleSums::aScreenReaderHearsOfStaleSumsWhenTheSumGridGetsTheKeyboard()
{
    const auto keyboardToTheSums = [this](QPoint current) {
        // The focus first goes elsewhere, because setFocus() on a grid that already has it causes
        // no focus event. The current cell is set before the sum grid gets the keyboard, and the
        // short wait lets a notice appear.
        grid(1)->setFocus();
        grid(3)->setCurrentIndex(grid(3)->model()->index(current.y(), current.x()));
        grid(3)->setFocus();
        QTest::qWait(20);
    };
    keyboardToTheSums({0, 0});
    QVERIFY(said() != StaleSums::note()); // nothing stale, nothing said of it

    typeIntoCell(grid(1), 1, 0, QStringLiteral("1000"));
    // The stale sum is at (1, 0) but the keyboard lands on (0, 0), whose own description is empty,
    // so the notice has to speak.
    keyboardToTheSums({0, 0});
    auto *notice = grid(3)->findChild<SpokenNotice *>();
    QVERIFY(notice != nullptr && notice->isVisible());
    QCOMPARE(notice->accessibleName(), StaleSums::note());
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(notice);
    QCOMPARE(told->role(), QAccessible::Notification);
    QCOMPARE(told->text(QAccessible::Name), StaleSums::note());

    int shown = 0;
    // Counts from here on, leaving out the showing just checked.
    const ShowCounter counter(notice, shown);
    keyboardToTheSums({1, 0}); // the stale cell's own description says it
    QCOMPARE(shown, 0);
    calculateAnew();
    keyboardToTheSums({0, 0});
    QVERIFY(said() != StaleSums::note());
}

void tst_StaleSums::aStaleSumIsSavedOnlyWhenTheUserSaysSo_data()
{
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("saved");
    // The answer is set to No on purpose: had a question come up, the file would not be saved, and
    // cleanup() would report the box's text.
    QTest::newRow("current: saved without a question") << false << QMessageBox::No << true;
    QTest::newRow("stale: No saves nothing") << true << QMessageBox::No << false;
    QTest::newRow("stale: Yes saves what is shown") << true << QMessageBox::Yes << true;
}

void tst_StaleSums::aStaleSumIsSavedOnlyWhenTheUserSaysSo()
{
    QFETCH(bool, stale);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, saved);
    if (stale)
        typeIntoCell(grid(1), 0, 0, QStringLiteral("5"));
    // Named after the data row, so a file saved by one row cannot pass for another's in the
    // exists() check.
    const QString path = folder_.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
    // Set before the keys are pressed, because the question comes up while saving is under way.
    boxes_->answerQuestionsWith(answer);
    {
        const FileDialogAnswerer dialog(path);
        press(grid(3), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        // Waited for inside the block, so the answerer lives until the last dialog has closed.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
    if (stale) {
        QCOMPARE(boxes_->boxes().size(), 1);
        const MessageBoxCatcher::Box &box = boxes_->boxes().front();
        QCOMPARE(box.text, QStringLiteral("Сумма устарела. Сохранить всё равно?"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
        QCOMPARE(box.defaultButton, QStringLiteral("&Нет"));
        QCOMPARE(box.title, TApplication::Title());
        (void)boxes_->takeTexts();
    }
    QCOMPARE(QFile::exists(path), saved);
    if (saved) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // In the stale row the first addend is 5, so a fresh sum would be 15; the file still has
        // to hold the 11 on display.
        QCOMPARE(file.readAll(), QByteArray("11,22,33\r\n44,55,66\r\n"));
    }
}

APPLICATION_TEST_MAIN(tst_StaleSums)

#include "tst_stalesums.moc"
