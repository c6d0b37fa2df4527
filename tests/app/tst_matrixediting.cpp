#include "app/Unit1.h"
#include "app/WindowHistory.h"
#include "support/ApplicationTestMain.h"
#include "support/FileDialogAnswerer.h"
#include "support/FormDriver.h"
#include "support/MessageBoxCatcher.h"
#include "vcl/SpokenNotice.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QHelpEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QCompleter>
#include <QAbstractItemView>
#include <QToolTip>
#include <QUndoStack>
#include <QUrl>

#include <csignal>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

// Undo, the clipboard, files and the context menu, worked as a user works
// them: keys and clicks on the real window, the real clipboard, real files.
class tst_MatrixEditing : public QObject, private FormDriver
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copyPutsTheSelectedBlockOnTheClipboard();
    void aCopiedBlockPastesAsTheSameBlock();
    void aCopyPastesBackAsItWasTyped();
    void aTableTheTextBesideItContradictsIsRefused();
    void ctrlShiftVPastesTheTextAlone();
    void aSingleValueFillsTheSelectedRange();
    void aBlockTooBigGrowsAllGridsAndTheCounts();
    void aBlockPastTheLimitIsRefusedAndNothingWritten_data();
    void aBlockPastTheLimitIsRefusedAndNothingWritten();
    void whateverArrivesIsPastedWithoutHarm_data();
    void whateverArrivesIsPastedWithoutHarm();
    void theSumGridCannotBeChanged();
    void eachStepIsUndoneAndRedone();
    void undoAndRedoGoToTheChangeAndSayWhich_data();
    void undoAndRedoGoToTheChangeAndSayWhich();
    void aCalculationIsOneStepUndoneAndRedoneExactly();
    void aCalculationCutShortIsOneStep();
    void theMenuKeepsWhatIsBeingTyped();
    void theMenuIsReadyBeforeItIsFirstAskedFor();
    void theOldestStepsGoPastTheMemoryBudget();
    void theBudgetHoldsAfterUndoAndRedo();
    void theMenuOffersWhatApplies_data();
    void theMenuOffersWhatApplies();
    void savedMatrixOpensAgainTheSame_data();
    void savedMatrixOpensAgainTheSame();
    void anOpenedFileBecomesTheMatrix();
    void theFirstDialogOpensInDocumentsTheNextWhereTheLastFileWas();
    void aFileDialogLeavesNothingInTheUsersSettings();
    void savingOverAFileAsksFirstWhateverIsTyped();
    void theSaveDialogSpeaksRussianAndOffersTheGridsName_data();
    void theSaveDialogSpeaksRussianAndOffersTheGridsName();
    void aRefusedFileChangesNothing_data();
    void aRefusedFileChangesNothing();
    void aDroppedFileOpensAsOpenDoes();
    void droppedTextPastesAtTheCellUnderThePointer();
    void aDroppedTableWithMergedCellsLandsAsShown();
    void theSumGridTakesNoDrop();
    void oneValueOverAMillionCellsIsKeptOnceButNotWrittenOutPastTheBound();
    void copyOffersATableOnlyWhereSpreadsheetsReadItBack_data();
    void copyOffersATableOnlyWhereSpreadsheetsReadItBack();
    void pasteTakesWhatTheClipboardOffers_data();
    void pasteTakesWhatTheClipboardOffers();
    void pasteTakesTheFaithfulFormFetchingEachOnce_data();
    void pasteTakesTheFaithfulFormFetchingEachOnce();
    void pasteReadsWhatOtherProgramsOffer_data();
    void pasteReadsWhatOtherProgramsOffer();
    void refusesWhatNoCellCanTake_data();
    void refusesWhatNoCellCanTake();
    void aLongCellIsKeptWholeAndShownByItsBeginning();
    void anOpenedFileReadsAsItsLinesSay_data();
    void anOpenedFileReadsAsItsLinesSay();
#if defined(Q_OS_UNIX)
    // Only a POSIX system lets a test limit the size of the files it writes.
    void aFailedSaveNamesItsCause();
#endif
    void eachChangeTheUserDidNotTypeIsTold_data();
    void eachChangeTheUserDidNotTypeIsTold();
    void theKeyboardComesBackAfterAFileDialog_data();
    void theKeyboardComesBackAfterAFileDialog();

private:
    static void press(TStringGrid *grid, QKeySequence::StandardKey key);
    // The grid's top-left `columns` x `rows` cells as shown, empty past its edges.
    [[nodiscard]] static Texts corner(const TStringGrid *grid, int columns, int rows);
    static void press(TStringGrid *grid, const QKeySequence &keys);
    [[nodiscard]] QStringList windowState() const;
    // A text no key can put into a cell, written as one step of the history.
    void writeCell(TStringGrid *grid, int column, int row, const QString &text) const;
    [[nodiscard]] static QMimeData *fileData(const QString &path);
    [[nodiscard]] static bool writeFile(const QString &path, const QByteArray &bytes);

    // Owned here and replaced for each run of a test, so pointers taken from the form, such as a
    // grid or its history, must not be kept from one test to the next.
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<MessageBoxCatcher> boxes_;
};

// Qt Test calls this before each test function and again before each row of its data, so a row
// never sees the cells, sizes or undo steps left by the row before it.
void tst_MatrixEditing::init()
{
    form_ = std::make_unique<TForm1>();
    QVERIFY(open(form_.get()));
    boxes_ = std::make_unique<MessageBoxCatcher>();
    // The clipboard belongs to the application and outlives the form, so a new form alone would
    // still find the text an earlier test had copied.
    QGuiApplication::clipboard()->clear();
}

void tst_MatrixEditing::cleanup()
{
    // Taken down in the reverse order of init(): the box catcher goes first, while the form still
    // exists.
    boxes_.reset();
    form_.reset();
}

Texts tst_MatrixEditing::corner(const TStringGrid *grid, int columns, int rows)
{
    Texts cells = shown(grid).mid(0, rows);
    for (QStringList &row : cells) {
        row = row.mid(0, columns);
        row.resize(columns);
    }
    cells.resize(rows, QStringList(columns));
    return cells;
}

// The standard key is turned into the running platform's own key sequence for that command. Tests
// that want one exact sequence, such as Ctrl+Y or Ctrl+Shift+Z for redo, pass a QKeySequence
// instead.
void tst_MatrixEditing::press(TStringGrid *grid, QKeySequence::StandardKey key)
{
    press(grid, QKeySequence(key));
}

// Once any box or dialog has gone and the window has the keyboard again.
void tst_MatrixEditing::press(TStringGrid *grid, const QKeySequence &keys)
{
    // Both waits retry for a few seconds before failing. A failure returns from press() alone and
    // not from the test that called it, so the first message in the log is the one to read, and
    // later ones may only follow from it.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), grid->window());
    // The grid takes the focus on each call, so a test may press keys in one grid right after
    // working in another without clicking first.
    grid->setFocus();
    QTest::keySequence(grid, keys);
}

void tst_MatrixEditing::writeCell(TStringGrid *grid, int column, int row, const QString &text) const
{
    // setCells() is wrapped in record() so that the write becomes a step that can be undone, under
    // the same name as a cell typed by hand. The form must have a WindowHistory child: findChild()
    // gives null without one, and the result is used at once.
    form_->findChild<WindowHistory *>()->record(QStringLiteral("ввод"),
                                                [&] { grid->setCells(column, row, text); });
}

// Sizes, counts and every cell shown, to tell that nothing changed.
QStringList tst_MatrixEditing::windowState() const
{
    // The two count fields come first, as entries 0 and 1, and aCalculationCutShortIsOneStep()
    // relies on those places. After them each grid adds its size, columns first as in 3x2, and
    // then one entry for each row. Three grids of 5 x 5 give 2 + 3 * (1 + 5) = 20 entries.
    QStringList state{control<TEdit>("Edit1")->text(), control<TEdit>("Edit2")->text()};
    for (int number = 1; number <= 3; ++number) {
        state << QStringLiteral("%1x%2").arg(grid(number)->ColCount()).arg(grid(number)->RowCount());
        for (const QStringList &row : shown(grid(number)))
            state << row.join(u'|');
    }
    // Cells beyond a grid's present size are not part of the snapshot: a test that cares for the
    // text hidden there has to read it with Cells().
    return state;
}

void tst_MatrixEditing::copyPutsTheSelectedBlockOnTheClipboard()
{
    // The block copied below starts at column 1, row 1 and is two by two, so it takes the empty
    // middle cell, 6, 8 and 9. The middle cell is then given a tab, which is also the separator
    // between copied cells.
    typeMatrix(grid(1), {{"1", "2", "3"}, {"4", "", "6"}, {"7", "8", "9"}});
    writeCell(grid(1), 1, 1, QStringLiteral("a\tb")); // a tab cannot be typed into a cell
    selectBlock(grid(1), QRect(1, 1, 2, 2));
    press(grid(1), QKeySequence::Copy);
    // The cell holding a tab is put in quotes, or it would read back as two cells. Each row ends
    // in a newline, the last one too.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\"a\tb\"\t6\n8\t9\n"));

    // The sum grid can be copied too.
    writeCell(grid(3), 0, 0, QStringLiteral("15"));
    selectBlock(grid(3), QRect(0, 0, 1, 1));
    press(grid(3), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("15\n"));
}

// A column whose last cell is empty is still two cells high: pasted into a
// larger selection it keeps its shape rather than filling the selection.
void tst_MatrixEditing::aCopiedBlockPastesAsTheSameBlock()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("5"));
    selectBlock(grid(1), QRect(0, 0, 1, 2));
    press(grid(1), QKeySequence::Copy);
    // The first newline ends the row with 5 and the second ends the empty row below it. With the
    // second one lost, the text would be a single value, and that fills the whole selection, as
    // the next test shows.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5\n\n"));
    typeMatrix(grid(2), {{"1", "1", "1"}, {"1", "1", "1"}, {"1", "1", "1"}});
    selectBlock(grid(2), QRect(0, 0, 3, 3));
    press(grid(2), QKeySequence::Paste);
    // The block covers column 0 of rows 0 and 1. The 1 in the second row has become empty, so the
    // empty cell was pasted as well, while the other seven cells of the selection keep their 1.
    QCOMPARE(shown(grid(2)).mid(0, 3), (Texts{{"5", "1", "1", "", ""}, {"", "1", "1", "", ""}, {"1", "1", "1", "", ""}}));
}

// A cell typed with a minus sign (U+2212), which Расчет refuses, comes back
// as typed: the window's own copy is never read as a display.
void tst_MatrixEditing::aCopyPastesBackAsItWasTyped()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("\u22125"));
    typeIntoCell(grid(1), 1, 0, QStringLiteral("007"));
    selectBlock(grid(1), QRect(0, 0, 2, 1));
    press(grid(1), QKeySequence::Copy);
    selectBlock(grid(2), QRect(0, 0, 1, 1));
    press(grid(2), QKeySequence::Paste);
    QCOMPARE(corner(grid(2), 2, 1), (Texts{{QStringLiteral("\u22125"), "007"}}));
}

namespace {

// A page whose table holds a digit its text does not show, as a hidden span made it.
QMimeData *contradicted()
{
    auto *offered = new QMimeData;
    offered->setData(QStringLiteral("text/html"), "<table><tr><td>2</td><td>15</td></tr><tr><td>3</td><td>4</td></tr></table>");
    offered->setData(QStringLiteral("text/plain;charset=utf-8"), "2\t5\n3\t4\n");
    return offered;
}

} // namespace

void tst_MatrixEditing::aTableTheTextBesideItContradictsIsRefused()
{
    QGuiApplication::clipboard()->setMimeData(contradicted());
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QTRY_VERIFY(!boxes_->boxes().isEmpty());
    QCOMPARE(boxes_->takeTexts(),
             QStringList{QStringLiteral("Таблица HTML в буфере обмена и текст рядом с ней расходятся в строке 1, "
                                        "столбце 2: вставка отменена. Ctrl+Shift+V вставит только текст.")});
    QCOMPARE(corner(grid(1), 2, 2), (Texts{{"", ""}, {"", ""}}));
}

void tst_MatrixEditing::ctrlShiftVPastesTheTextAlone()
{
    QGuiApplication::clipboard()->setMimeData(contradicted());
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(corner(grid(1), 2, 2), (Texts{{"2", "5"}, {"3", "4"}}));
}

void tst_MatrixEditing::aSingleValueFillsTheSelectedRange()
{
    // The newline at the end closes the only row and does not start another, so this is one value
    // and not a value with an empty cell under it. It therefore goes into all four selected cells.
    QGuiApplication::clipboard()->setText(QStringLiteral("42\n"));
    selectBlock(grid(2), QRect(1, 1, 2, 2));
    press(grid(2), QKeySequence::Paste);
    QCOMPARE(shown(grid(2)).mid(0, 4),
             (Texts{{"", "", "", "", ""}, {"", "42", "42", "", ""}, {"", "42", "42", "", ""}, {"", "", "", "", ""}}));
}

void tst_MatrixEditing::aBlockTooBigGrowsAllGridsAndTheCounts()
{
    // The counts are typed as columns and then rows, and take effect on the grids at calculate().
    // Starting from 3 x 3 makes the block below too big in both directions.
    enterCounts(QStringLiteral("3"), QStringLiteral("3"));
    calculate();
    QGuiApplication::clipboard()->setText(
        QStringLiteral("1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n13\t14\t15\t16\r\n"));
    // Four columns and four rows starting at column 1, row 1 reach column 4 and row 4, so the
    // grids need 1 + 4 = 5 of each. The line ends are CR LF here, and must not leave a CR in the
    // last cell of a row.
    selectBlock(grid(1), QRect(1, 1, 1, 1));
    press(grid(1), QKeySequence::Paste);

    QCOMPARE(boxes_->takeTexts(), QStringList());
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(5, 5));
    QCOMPARE(control<TEdit>("Edit1")->text(), QStringLiteral("5"));
    QCOMPARE(control<TEdit>("Edit2")->text(), QStringLiteral("5"));
    // Row 4 is the last row of the block, and its first cell stays empty because the paste began
    // one column to the right.
    QCOMPARE(shown(grid(1)).at(4), (QStringList{"", "13", "14", "15", "16"}));

    // The growth is part of the step: undo takes it back, redo brings it again.
    press(grid(1), QKeySequence::Undo);
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(3, 3));
    QCOMPARE(control<TEdit>("Edit1")->text(), QStringLiteral("3"));
    QCOMPARE(shown(grid(1)), (Texts{{"", "", ""}, {"", "", ""}, {"", "", ""}}));
    // Undo is checked in full, but after redo two values are enough: the size of a grid that was
    // not pasted into, and the far corner of the one that was.
    press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(size(grid(3)), QSize(5, 5));
    QCOMPARE(grid(1)->Cells(4, 4), QStringLiteral("16"));
}

void tst_MatrixEditing::aBlockPastTheLimitIsRefusedAndNothingWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("at");
    // A thousand fields each followed by a tab, and then one more, make 1001 columns, one past the
    // limit. The rows case is over by one in the same way.
    QTest::newRow("1001 columns") << QStringLiteral("1\t").repeated(1000) + u'1' << QPoint(0, 0);
    QTest::newRow("1001 rows") << QStringLiteral("1\n").repeated(1001) << QPoint(0, 0);
    // The block itself is small and only its place is wrong: two columns from column 999 would end
    // at the 1001st. It shows that the limit is set against where the block ends and not against
    // its own width.
    QTest::newRow("two columns from the last") << QStringLiteral("1\t2") << QPoint(999, 0);
}

void tst_MatrixEditing::aBlockPastTheLimitIsRefusedAndNothingWritten()
{
    QFETCH(QString, text);
    QFETCH(QPoint, at);
    // A thousand columns are needed for column 999 to exist and be selectable; two rows keep the
    // snapshots small. The snapshot is taken after calculate(), since that changes the sizes
    // itself.
    enterCounts(QStringLiteral("1000"), QStringLiteral("2"));
    calculate();
    const QStringList before = windowState();
    QGuiApplication::clipboard()->setText(text);
    selectBlock(grid(1), QRect(at, QSize(1, 1)));
    press(grid(1), QKeySequence::Paste);

    QCOMPARE(boxes_->takeTexts(), QStringList{"Вставляемый блок не помещается: в матрице может быть не больше 1000 "
                                              "столбцов и 1000 строк."});
    // A block that does not fit is refused whole. Writing the part that fits, or growing the grids
    // before the check, would show up here as a changed cell or size.
    QCOMPARE(windowState(), before);
}

void tst_MatrixEditing::whateverArrivesIsPastedWithoutHarm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Texts>("rows"); // what the top-left 2 x 2 cells show afterwards
    // How many message boxes the paste must bring. Rows with an empty Texts leave the cells
    // unread, and for them this number and the last check of the test are what is verified.
    QTest::addColumn<int>("boxes");

    QTest::newRow("CR line ends") << "1\t2\r3\t4\r" << Texts{{"1", "2"}, {"3", "4"}} << 0;
    QTest::newRow("LF and no last line end") << "1\t2\n3\t4" << Texts{{"1", "2"}, {"3", "4"}} << 0;
    QTest::newRow("quoted fields from a spreadsheet") << "\"a\tb\"\t\"x\"\"y\"\n\"line\nbreak\"\t4\n"
                                                     << Texts{{"a\tb", "x\"y"}, {"line\nbreak", "4"}} << 0;
    // The codes run from 1 to 55291 in steps of 97, which gives 571 characters. Starting at 1
    // leaves out NUL, and stopping below 0xD800 leaves out the surrogates, because both are
    // refused with a box and this row expects none.
    QString junk;
    for (int code = 1; code < 0xD800; code += 97)
        junk += QChar(code);
    QTest::newRow("binary junk") << junk << Texts{} << 0;
    QTest::newRow("a very long line") << QStringLiteral("9").repeated(5'000'000) << Texts{} << 0;
    // Four characters a row over 6,250,000 rows are 25 million characters, or 50 MB in UTF-16. The
    // rows are far past the limit of 1000, so one box comes up and the cells stay empty.
    QTest::newRow("50 MB of rows") << QStringLiteral("1\t2\n").repeated(6'250'000) << Texts{{"", ""}, {"", ""}} << 1;
}

void tst_MatrixEditing::whateverArrivesIsPastedWithoutHarm()
{
    QFETCH(QString, text);
    QFETCH(Texts, rows);
    QFETCH(int, boxes);
    QGuiApplication::clipboard()->setText(text);
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(boxes_->takeTexts().size(), boxes);
    if (!rows.isEmpty())
        QCOMPARE((Texts{shown(grid(1)).at(0).mid(0, 2), shown(grid(1)).at(1).mid(0, 2)}), rows);
    // Either something landed in the first cell or a box said why not, so a paste that was
    // silently dropped fails even where the row gives no cells to compare.
    QVERIFY(!grid(1)->Cells(0, 0).isEmpty() || boxes > 0);
}

void tst_MatrixEditing::theSumGridCannotBeChanged()
{
    writeCell(grid(3), 0, 0, QStringLiteral("15"));
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    selectBlock(grid(3), QRect(0, 0, 1, 1));
    // Each of the three keys would leave a different trace: Paste would write 7, Delete would
    // empty the cell, and Cut would also put 15 on the clipboard in place of 7.
    for (const QKeySequence::StandardKey key : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Delete})
        press(grid(3), key);
    QCOMPARE(grid(3)->Cells(0, 0), QStringLiteral("15"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));
    // This has to come before the digit is typed below, because typing is what brings the notice.
    // The three commands are refused without one.
    QVERIFY(grid(3)->findChild<SpokenNotice *>() == nullptr);

    // Typing is refused aloud, with the desktop's beep.
    QTest::keyClick(grid(3), Qt::Key_5);
    QCOMPARE(grid(3)->Cells(0, 0), QStringLiteral("15"));
    const auto *notice = grid(3)->findChild<SpokenNotice *>();
    QVERIFY(notice != nullptr && notice->isVisible());
    QCOMPARE(notice->accessibleName(), QStringLiteral("Сумма не редактируется"));
}

// One history serves the whole window: the steps are made in two grids, undone with the keyboard
// in the first and redone with it in the second.
void tst_MatrixEditing::eachStepIsUndoneAndRedone()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("1"));
    typeIntoCell(grid(1), 1, 0, QStringLiteral("2"));
    selectBlock(grid(1), QRect(0, 0, 2, 1));
    press(grid(1), QKeySequence::Delete);
    QGuiApplication::clipboard()->setText(QStringLiteral("8"));
    selectBlock(grid(2), QRect(0, 0, 1, 1));
    press(grid(2), QKeySequence::Paste);
    selectBlock(grid(2), QRect(0, 0, 1, 1));
    press(grid(2), QKeySequence::Cut);

    const auto state = [this] { return QStringList{grid(1)->Cells(0, 0), grid(1)->Cells(1, 0), grid(2)->Cells(0, 0)}; };
    QCOMPARE(state(), (QStringList{"", "", ""}));
    // What the three cells hold after each undo, newest step first: the cut, the paste, the Delete
    // of two cells at once, and then the two typed cells one by one. Five steps give five states,
    // and the last is the empty start.
    const QList<QStringList> history{{"", "", "8"}, {"", "", ""}, {"1", "2", ""}, {"1", "", ""}, {"", "", ""}};
    for (const QStringList &expected : history) {
        press(grid(1), QKeySequence::Undo);
        QCOMPARE(state(), expected);
    }
    // The last entry is the state the window is in now, so the first redo leads to the one before
    // it, at index 3. The loop makes four redos, down to index 0 with the pasted 8, and the fifth,
    // the cut, is redone below by the other key sequence.
    for (qsizetype step = history.size() - 2; step >= 0; --step) {
        press(grid(2), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(state(), history[step]);
    }
    press(grid(2), QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(state(), (QStringList{"", "", ""}));
}

// The drawn digits, the sums and the new size are one step: undone, the grids
// are as they were; redone, the very same digits come back.
void tst_MatrixEditing::undoAndRedoGoToTheChangeAndSayWhich_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("keyboardIn"); // the grid that has it before undo and redo
    QTest::addColumn<QString>("goesTo");  // a grid's number or a count field
    QTest::addColumn<QRect>("selected");
    QTest::addColumn<QString>("heardAs");
    QTest::newRow("typing, keyboard in another grid") << "typing" << 2 << "1" << QRect(1, 1, 1, 1) << "ввод";
    QTest::newRow("paste, keyboard in that grid") << "paste" << 2 << "2" << QRect(1, 0, 2, 2) << "вставка";
    QTest::newRow("random fill, keyboard in the first") << "random fill" << 1 << "1" << QRect(0, 0, 3, 2) << "расчет";
    QTest::newRow("random fill, keyboard in the sums") << "random fill" << 3 << "3" << QRect(0, 0, 3, 2) << "расчет";
    // Only the column count changes here and no cell is filled, so the keyboard goes to that count
    // field. The rectangle is left empty because the test does not look at a selection when the
    // target is a field.
    QTest::newRow("new column count only") << "columns" << 1 << "Edit1" << QRect() << "расчет";
    QTest::newRow("new row count only") << "rows" << 1 << "Edit2" << QRect() << "расчет";
}

// As in a spreadsheet: the keyboard goes where the step changed the window,
// and a screen reader user hears which step it was.
void tst_MatrixEditing::undoAndRedoGoToTheChangeAndSayWhich()
{
    // The keyboard stays in its grid when the step changed that grid, and otherwise goes to one
    // that was changed. That is why the random fill is tried from grid 1 and from grid 3 and ends
    // in each of them, while typing in grid 1 takes the keyboard away from grid 2.
    QFETCH(QString, step);
    QFETCH(int, keyboardIn);
    QFETCH(QString, goesTo);
    QFETCH(QRect, selected);
    QFETCH(QString, heardAs);
    if (step == QLatin1String("typing")) {
        typeIntoCell(grid(1), 1, 1, QStringLiteral("4"));
    } else if (step == QLatin1String("paste")) {
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4\n"));
        selectBlock(grid(2), QRect(1, 0, 1, 1));
        press(grid(2), QKeySequence::Paste);
    } else {
        // From five by five.
        const QMap<QString, QSize> counts{{"random fill", {3, 2}}, {"columns", {3, 5}}, {"rows", {5, 2}}};
        // The columns case goes from 5 x 5 to 3 x 5 and the rows case to 5 x 2, so exactly one
        // count differs in each. The random fill changes both, and still its target is a grid,
        // since cells were changed as well.
        enterCounts(QString::number(counts[step].width()), QString::number(counts[step].height()));
        // The first argument turns on the random fill and the second the addition. With both off,
        // calculate() does no more than apply the counts.
        tick(step == QLatin1String("random fill"), false);
        calculate();
    }
    QWidget *target = goesTo.startsWith(QLatin1String("Edit")) ? static_cast<QWidget *>(control<TEdit>(qPrintable(goesTo)))
                                                               : grid(goesTo.toInt());
    for (const auto &[keys, done] : {std::pair{QKeySequence(QKeySequence::Undo), QStringLiteral("Отменено: ")},
                                     std::pair{QKeySequence(QKeySequence::Redo), QStringLiteral("Повторено: ")}}) {
        // Undo is followed by redo of the same step, and both must go to the same place. The
        // keyboard is put back into the starting grid each time, or the second pass would begin
        // where the first one ended and prove nothing.
        press(grid(keyboardIn), keys);
        // The spoken text may come a moment after the key, so it is waited for; once it is there,
        // the focus and the selection are compared without waiting.
        QTRY_COMPARE(said(), done + heardAs);
        QCOMPARE(QApplication::focusWidget(), target);
        if (auto *edit = qobject_cast<TEdit *>(target)) {
            // In a count field the whole text is selected, so that typing replaces it.
            QCOMPARE(edit->selectedText(), edit->text());
            continue;
        }
        const auto *changed = static_cast<TStringGrid *>(target);
        QCOMPARE(changed->Selection(), selected);
        // A model index takes the row first, the reverse of a QRect: top() is the row and left()
        // the column. The current cell must be the top left one of the block, whatever its size.
        QCOMPARE(changed->currentIndex(), changed->model()->index(selected.top(), selected.left()));
    }
}

void tst_MatrixEditing::aCalculationIsOneStepUndoneAndRedoneExactly()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("7"));
    enterCounts(QStringLiteral("1"), QStringLiteral("1"));
    tick(true, false);
    calculate();
    // The snapshot holds the digits that were drawn. Redo has to bring back these very texts, so
    // it cannot simply run the random fill a second time.
    const QStringList drawn = windowState();
    press(grid(1), QKeySequence::Undo);
    // One undo has to restore the sizes, the typed 7 that the fill wrote over, and the empty cells
    // of the other two grids. More than one step would leave part of the calculation in place
    // here.
    QCOMPARE(size(grid(1)), QSize(5, 5));
    QCOMPARE(grid(1)->Cells(0, 0), QStringLiteral("7"));
    QCOMPARE(grid(2)->Cells(0, 0), QString());
    QCOMPARE(grid(3)->Cells(0, 0), QString());
    press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // cppcheck-suppress knownConditionTrueFalse ; the keys just pressed changed the window
    QCOMPARE(windowState(), drawn);

    // Growth by a paste, then a calculation to a size of its own: each step
    // puts back its own sizes, never a size guessed from the present one.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4\n"));
    enterCounts(QStringLiteral("5"), QStringLiteral("5"));
    calculate();
    // Two columns and two rows from column 4, row 4 end at index 5, so the grids grow from 5 x 5
    // to 6 x 6. The counts typed next are 10 x 10, and undoing that must give 6 x 6, not the 5 x 5
    // typed before the paste.
    selectBlock(grid(1), QRect(4, 4, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(size(grid(3)), QSize(6, 6));
    enterCounts(QStringLiteral("10"), QStringLiteral("10"));
    calculate();
    const QStringList calculated = windowState();
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(size(grid(3)), QSize(6, 6));
    press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // cppcheck-suppress knownConditionTrueFalse ; the keys just pressed changed the window
    QCOMPARE(windowState(), calculated);
}

// The sums written before a refused cell and the new size stay on screen, as
// ever; the step takes all of it back at once.
void tst_MatrixEditing::aCalculationCutShortIsOneStep()
{
    // The first column adds up, 1 + 2 = 3, and the second has an x that is no integer. The
    // calculation therefore stops with one sum written, and the grids already cut down to 2 x 1.
    typeMatrix(grid(1), {{"1", "x"}});
    typeMatrix(grid(2), {{"2", "3"}});
    // Taken before the counts are typed, so its first two entries are older than the step. They
    // are copied over the undone state below, which takes the count fields out of the comparison.
    const QStringList before = windowState();
    enterCounts(QStringLiteral("2"), QStringLiteral("1"));
    tick(false, true);
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList{"'x' is not a valid integer value."});
    QCOMPARE(shown(grid(3)), (Texts{{"3", ""}}));
    const QStringList cutShort = windowState();

    press(grid(1), QKeySequence::Undo);
    QStringList undone = windowState();
    undone[0] = before[0]; // the counts typed are the user's, no step's
    undone[1] = before[1];
    QCOMPARE(undone, before);
    press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // cppcheck-suppress knownConditionTrueFalse ; the keys just pressed changed the window
    QCOMPARE(windowState(), cutShort);
}

// What is being typed into a cell is kept, as a step of its own, before a
// menu command runs.
void tst_MatrixEditing::theMenuKeepsWhatIsBeingTyped()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("8"));
    selectBlock(grid(1), QRect(1, 1, 1, 1));
    // No grid is named, so the key goes to whatever has the focus. The digit opens an editor in
    // the cell, and the line edit checked next shows that the text is still being typed and has
    // not reached the grid.
    typeKeys(nullptr, QStringLiteral("5"));
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr);

    // Started before Shift+F10 so that it fires while the menu is up: the handler looks for the
    // active popup, makes the Paste entry the current one and presses Return on it, as a user
    // working by keyboard would.
    QTimer choose;
    choose.setSingleShot(true);
    connect(&choose, &QTimer::timeout, this, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Вставить"))
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    choose.start(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    // The offscreen platform leaves the closed menu the active window.
    QApplication::setActiveWindow(form_.get());

    QCOMPARE(grid(1)->Cells(1, 1), QStringLiteral("8"));
    // Two undos tell the steps apart. The paste of 8 goes first and shows the typed 5, and then
    // the typing goes and leaves the cell empty. Had the menu thrown the editor's text away, the
    // first undo would already give an empty cell.
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(1, 1), QStringLiteral("5"));
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(1, 1), QString());
}

// A menu made when its key is pressed can show after the key is let go, which
// a Wayland compositor refuses: it is made once the window has been painted.
void tst_MatrixEditing::theMenuIsReadyBeforeItIsFirstAskedFor()
{
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = form_->findChild<QMenu *>()) != nullptr);
    QCOMPARE(menu->actions().size(), 13);
}

// Full 1000 x 1000 pastes: a step keeps a byte a cell for the small numbers
// it wrote over, nothing for cells that were empty, and no more once undone;
// past the budget the oldest steps go, and the newest stays even when it
// alone is larger.
void tst_MatrixEditing::theOldestStepsGoPastTheMemoryBudget()
{
    // The sizes below follow from a byte a cell: a full paste over small numbers costs about
    // 1,000,000 bytes, and 65,536 more are allowed for the step's own bookkeeping. The budget of
    // 1,500,000 has room for one such step but not for two.
    constexpr std::size_t cells = std::size_t{1000} * 1000;
    constexpr std::size_t overhead = std::size_t{64} * 1024;
    auto *history = form_->findChild<WindowHistory *>();
    QVERIFY(history != nullptr);
    history->setMemoryBudget(cells + cells / 2);
    // A line is 999 values each followed by a tab, then a last value and a newline, which makes
    // 1000 columns, repeated for 1000 rows. The far corner is checked so that a refused paste does
    // not pass for a cheap one.
    const auto pasteFull = [this](int value) {
        const QString line = QStringLiteral("%1\t").arg(value).repeated(999) + QString::number(value) + u'\n';
        QGuiApplication::clipboard()->setText(line.repeated(1000));
        selectBlock(grid(1), QRect(0, 0, 1, 1));
        press(grid(1), QKeySequence::Paste);
        QCOMPARE(grid(1)->Cells(999, 999), QString::number(value));
    };

    // The first paste goes over empty cells, so the step may keep almost nothing. The second one
    // writes over a million ones and may keep a byte for each.
    pasteFull(1);
    QVERIFY(history->memoryUsed() <= overhead);
    pasteFull(2);
    QVERIFY(history->memoryUsed() <= cells + overhead);
    // Keeping both this step and the one before would take some 2,000,000 bytes, over the budget
    // of 1,500,000, so the older ones are dropped and the use stays at the cost of one.
    pasteFull(3);
    QVERIFY(history->memoryUsed() <= cells + overhead);
    // Only the last paste can be undone now.
    press(grid(1), QKeySequence::Undo);
    QVERIFY(history->memoryUsed() <= cells + overhead);
    // Nothing is left to undo, so this press must change nothing: the cells still show 2 and the
    // size is still 1000 x 1000. Had the first paste still been in the history, the grids could
    // have shrunk back.
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(999, 999), QStringLiteral("2"));
    QCOMPARE(size(grid(1)), QSize(1000, 1000));
    press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(grid(1)->Cells(999, 999), QStringLiteral("3"));

    // Half a million bytes are less than the next paste needs. Its step is kept all the same, or
    // the user could not take back what was done last.
    history->setMemoryBudget(cells / 2);
    pasteFull(4);
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(999, 999), QStringLiteral("3"));
}

// Pairs of a paste of texts and a Delete of it: undoing them all, and redoing
// them, never takes the history past its budget, while the newest steps
// still undo and redo.
void tst_MatrixEditing::theBudgetHoldsAfterUndoAndRedo()
{
    auto *history = form_->findChild<WindowHistory *>();
    const QString line = QStringLiteral("text\t").repeated(99) + QStringLiteral("text\n");
    const auto pasteAndDelete = [&] {
        QGuiApplication::clipboard()->setText(line.repeated(100));
        selectBlock(grid(1), QRect(0, 0, 1, 1));
        press(grid(1), QKeySequence::Paste);
        selectBlock(grid(1), QRect(0, 0, 100, 100));
        press(grid(1), QKeySequence::Delete);
        QCOMPARE(grid(1)->Cells(99, 99), QString());
    };
    pasteAndDelete();
    // The cost of one paste and its Delete is measured and not assumed, so the test does not
    // depend on how much a text takes to keep. The budget is three times that, while six pairs are
    // made in all.
    const std::size_t pair = history->memoryUsed();
    const std::size_t budget = 3 * pair;
    history->setMemoryBudget(budget);
    for (int i = 0; i < 5; ++i) {
        pasteAndDelete();
        QVERIFY(history->memoryUsed() <= budget);
    }
    int undone = 0;
    // The use is checked after each undo and not just at the end, because a step that has been
    // undone must keep what redo will need, and so its cost can change as it moves from one side
    // to the other.
    for (; history->canUndo(); ++undone) {
        press(grid(1), QKeySequence::Undo);
        QVERIFY2(history->memoryUsed() <= budget, QByteArray::number(history->memoryUsed()).constData());
    }
    // The budget must leave at least two whole pairs to undo. How many more there are depends on
    // what the steps cost, so the number is counted and the expected cells are worked out from it.
    QVERIFY(undone >= 4);
    // Undone from a Delete back: the text shows after an odd count.
    const QString shown = undone % 2 == 0 ? QString() : QStringLiteral("text");
    QCOMPARE(grid(1)->Cells(0, 0), shown);
    QCOMPARE(grid(1)->Cells(99, 99), shown);
    // The newest step was a Delete, so once all that was undone is redone, the block is empty
    // again.
    while (history->canRedo()) {
        press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
        QVERIFY(history->memoryUsed() <= budget);
    }
    QCOMPARE(grid(1)->Cells(99, 99), QString());
}

void tst_MatrixEditing::theMenuOffersWhatApplies_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("enabled");
    const QStringList always{"Копировать", "Выделить всё", "Сохранить как…"};
    const QStringList changing{"Вырезать", "Вставить", "Вставить как текст", "Удалить", "Открыть…"};
    QTest::newRow("first grid") << 1 << always + changing;
    QTest::newRow("second grid") << 2 << always + changing;
    QTest::newRow("sum grid") << 3 << always;
}

// Right-clicks a cell and reads the menu as it shows; the undo step of a cell
// typed before is offered by name.
void tst_MatrixEditing::theMenuOffersWhatApplies()
{
    QFETCH(int, number);
    QFETCH(QStringList, enabled);
    typeIntoCell(grid(1), 0, 0, QStringLiteral("1"));

    QStringList texts;
    QStringList shownEnabled;
    QTimer readMenu;
    readMenu.setSingleShot(true);
    connect(&readMenu, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction *action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
            if (action->isEnabled() && !action->isSeparator() && !action->text().startsWith(QStringLiteral("Отменить"))
                && !action->text().startsWith(QStringLiteral("Повторить")))
                shownEnabled << action->text();
        }
        menu->close();
    });
    readMenu.start(0);
    const QModelIndex cell = grid(number)->model()->index(1, 1);
    grid(number)->scrollTo(cell);
    const QPoint at = grid(number)->visualRect(cell).center();
    QTest::mouseClick(grid(number)->viewport(), Qt::LeftButton, {}, at);
    // What a right click on the cell delivers.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, grid(number)->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid(number)->viewport(), &rightClick);

    QCOMPARE(texts, (QStringList{"Отменить ввод", "Повторить", "|", "Вырезать", "Копировать", "Вставить",
                                 "Вставить как текст", "Удалить", "|", "Выделить всё", "|", "Открыть…", "Сохранить как…"}));
    shownEnabled.sort();
    enabled.sort();
    QCOMPARE(shownEnabled, enabled);
}

void tst_MatrixEditing::savedMatrixOpensAgainTheSame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("firstLine");
    // The file starts with the three bytes of the UTF-8 byte order mark. The literal is split
    // after them because a hex escape takes in all the hex digits that follow, and the 1 would
    // become part of the last one. A quote inside a field is doubled and the field is put in
    // quotes.
    QTest::newRow("CSV") << "matrix.csv" << QByteArray("\xEF\xBB\xBF" "1,\"2,5\",\"say \"\"hi\"\"\"\r\n");
    // The comma does not separate anything in a tab separated file, and yet 2,5 is written in
    // quotes here too. The two formats differ in the separator alone.
    QTest::newRow("TSV") << "matrix.tsv" << QByteArray("\xEF\xBB\xBF" "1\t\"2,5\"\t\"say \"\"hi\"\"\"\r\n");
}

void tst_MatrixEditing::savedMatrixOpensAgainTheSame()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, firstLine);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    calculate();
    // Texts that a reader of numbers would alter: -0 would lose its sign, the space before 7 would
    // go, and 2,5 could fall into two cells. They must come back as the same texts.
    const Texts matrix{{"1", "2,5", "say \"hi\""}, {"-0", " 7", "пять"}};
    typeMatrix(grid(1), matrix);

    {
        // The answerer is in place before the keys are pressed, because the dialog has to be
        // answered while it is open. The block ends its life before the next dialog, which gets an
        // answerer of its own.
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(answer.titles(), QStringList{"Сохранить матрицу как: Первое слагаемое"});
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine(), firstLine);

    // Into the other grid, bigger than the grids are now: they grow to fit.
    enterCounts(QStringLiteral("1"), QStringLiteral("1"));
    calculate();
    {
        const FileDialogAnswerer answer(path);
        press(grid(2), QKeySequence::Open);
        QCOMPARE(answer.titles(), QStringList{"Открыть матрицу: Второе слагаемое"});
        // Whichever format was saved, it is listed at once.
        QCOMPARE(answer.filters(), QStringList{"Матрицы (*.csv *.tsv *.txt)"});
    }
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(shown(grid(2)), matrix);
    QCOMPARE(control<TEdit>("Edit1")->text(), QStringLiteral("3"));
    // Undo gives back the 1 x 1 grid from before the file was opened, so the growth and the cells
    // belong to the same step.
    press(grid(2), QKeySequence::Undo);
    QCOMPARE(shown(grid(2)), Texts{{""}});
}

// The counts and all three grids take the file's size; the cells the file
// does not reach are hidden, not lost.
void tst_MatrixEditing::anOpenedFileBecomesTheMatrix()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    // The first line has three fields and the second two. The width is that of the longest line,
    // and the short one is filled up with an empty cell.
    QVERIFY(writeFile(path, "1,2,3\r\n4,5\r\n"));
    QGuiApplication::clipboard()->setText(QStringLiteral("9"));
    // Nines over all of 5 x 5 put text where the file does not reach. The opened file leaves 3 x
    // 2, but the cell at column 4, row 4 can still be read as 9, and undo shows all 25 again.
    selectBlock(grid(1), QRect(0, 0, 5, 5));
    press(grid(1), QKeySequence::Paste);
    const QStringList before = windowState();

    {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence::Open);
    }
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(shown(grid(1)), (Texts{{"1", "2", "3"}, {"4", "5", ""}}));
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(3, 2));
    QCOMPARE(control<TEdit>("Edit1")->text(), QStringLiteral("3"));
    QCOMPARE(control<TEdit>("Edit2")->text(), QStringLiteral("2"));
    QCOMPARE(grid(1)->Cells(4, 4), QStringLiteral("9"));

    const QStringList opened = windowState();
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(windowState(), before);
    press(grid(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // cppcheck-suppress knownConditionTrueFalse ; the keys just pressed changed the window
    QCOMPARE(windowState(), opened);
}

// Not the working folder, which for a program started from a menu is often
// its own, where a user may not write.
void tst_MatrixEditing::theFirstDialogOpensInDocumentsTheNextWhereTheLastFileWas()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    QVERIFY(writeFile(path, "1,2\r\n"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString first = QDir(documents).exists() ? documents : QDir::homePath();
    const FileDialogAnswerer answer(path);
    press(grid(1), QKeySequence::Open);
    QTRY_COMPARE(answer.folders().size(), 1);
    press(grid(2), QKeySequence::Open);
    QTRY_COMPARE(answer.folders().size(), 2);
    QCOMPARE(answer.folders(), (QStringList{QDir(first).absolutePath(), QDir(folder.path()).absolutePath()}));
}

// Qt's file dialog remembers folders and views as it closes; the program
// keeps nothing between runs, so nothing of it reaches the user's settings.
void tst_MatrixEditing::aFileDialogLeavesNothingInTheUsersSettings()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows Qt's settings are the registry's, which cannot be pointed elsewhere");
#endif
    const auto kept = [] {
        QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/QtProject.conf"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString before = kept();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    QVERIFY(writeFile(path, "1,2\r\n"));
    {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence::Open);
    }
    QCOMPARE(shown(grid(1)), (Texts{{"1", "2"}}));
    QCOMPARE(kept(), before);
}

// Typing a bare name where that name with the extension exists: the dialog
// asks before anything is replaced, and a "No" leaves the file alone.
void tst_MatrixEditing::savingOverAFileAsksFirstWhateverIsTyped()
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("m.csv")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old\r\n");
    existing.close();
    typeIntoCell(grid(1), 0, 0, QStringLiteral("1"));

    int dialogsSeen = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        if (++dialogsSeen == 1) {
            // Typed once the dialog has the keyboard, as a user does: a
            // selected file would lose to the name field then. The name
            // without its extension, in the folder of the file. The wait
            // turns the event loop: no second look meanwhile.
            answer.stop();
            QVERIFY(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QDir::toNativeSeparators(folder.filePath(QStringLiteral("m"))));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            answer.start(5);
        } else {
            // Back in the dialog after the question: give up.
            dialog->reject();
        }
    });
    answer.start(5);
    press(grid(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    const QStringList questions = boxes_->takeTexts();
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.front().contains(QStringLiteral("m.csv")), qPrintable(questions.front()));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("old\r\n"));
}

void tst_MatrixEditing::theSaveDialogSpeaksRussianAndOffersTheGridsName_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("first addend") << 1 << "Первое слагаемое.csv";
    QTest::newRow("sum") << 3 << "Сумма.csv";
}

void tst_MatrixEditing::theSaveDialogSpeaksRussianAndOffersTheGridsName()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QStringList seen;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        answer.stop();
        // These are the object names inside Qt's own file dialog. A native dialog of the desktop
        // has no such children to find.
        seen << dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text()
             << dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text()
             << dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    answer.start(5);
    press(grid(number), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(seen, (QStringList{name, QStringLiteral("&Имя файла:"), QStringLiteral("Отмена")}));
}

void tst_MatrixEditing::aRefusedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dropped");
    // The contents that hold a zero byte are given with a length, because QByteArray would
    // otherwise stop at the first one and the file would be plain valid text.
    const QList<std::tuple<const char *, QByteArray, const char *>> cases{
        {"not text", QByteArray("1,2\0\x01\x02", 7), "Файл «%1» не является текстом CSV или TSV в UTF-8."},
        {"not UTF-8", QByteArray("1,\xFF\xFE"), "Файл «%1» не является текстом CSV или TSV в UTF-8."},
        {"a NUL among numbers", QByteArray("1,2,3,4,5\0,6,7,8,9,10\r\n", 22),
         "Файл «%1» не является текстом CSV или TSV в UTF-8."},
        {"1001 rows", QByteArray("1\r\n").repeated(1001), "В файле «%1» больше 1000 строк или 1000 столбцов."},
    };
    // The four contents are each tried through the dialog and by a drop, which makes eight rows.
    // The path is not known yet, so the message keeps its %1 until the test has made the folder.
    for (const auto &[name, content, message] : cases) {
        QTest::addRow("%s, opened", name) << content << QString::fromUtf8(message) << false;
        QTest::addRow("%s, dropped", name) << content << QString::fromUtf8(message) << true;
    }
}

void tst_MatrixEditing::aRefusedFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, dropped);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bad.csv"));
    QVERIFY(writeFile(path, content));
    typeIntoCell(grid(1), 0, 0, QStringLiteral("1"));
    const QStringList before = windowState();

    if (dropped) {
        QVERIFY(drop(grid(1), fileData(path), {0, 0}));
        // Here the box may come after drop() has returned, so it is waited for. In the other
        // branch press() comes back with the dialog and its box already over, and the texts can be
        // taken at once.
        QTRY_VERIFY(!boxes_->boxes().isEmpty());
        QCOMPARE(boxes_->takeTexts(), QStringList{message.arg(QDir::toNativeSeparators(path))});
    } else {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence::Open);
        QCOMPARE(boxes_->takeTexts(), QStringList{message.arg(QDir::toNativeSeparators(path))});
    }
    QCOMPARE(windowState(), before);
    // Nothing was added to the history either: undo takes back the typed cell.
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(0, 0), QString());
}

bool tst_MatrixEditing::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure. The file is closed when the
    // function returns, so the window reads it complete.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// As a file manager drags a file.
QMimeData *tst_MatrixEditing::fileData(const QString &path)
{
    // The path is set as text besides the URL, so a window that looked at the text first would
    // paste the path into a cell. The file tests would then fail on the cells they expect.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(path);
    return data;
}

void tst_MatrixEditing::aDroppedFileOpensAsOpenDoes()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    QVERIFY(writeFile(path, "1,2,3\r\n4,5,6\r\n"));
    const QStringList before = windowState();

    // The pointer is over column 4, row 4, but a file becomes the whole matrix: its last value is
    // looked for at column 2, row 1, as if opened from the dialog. Only dropped text goes to the
    // cell under the pointer.
    QVERIFY(drop(grid(2), fileData(path), {4, 4}));
    QTRY_COMPARE(grid(2)->Cells(2, 1), QStringLiteral("6"));
    QCOMPARE(control<TEdit>("Edit1")->text(), QStringLiteral("3"));
    QCOMPARE(control<TEdit>("Edit2")->text(), QStringLiteral("2"));
    QCOMPARE(size(grid(1)), QSize(3, 2));
    QCOMPARE(form_->findChild<WindowHistory *>()->undoText(), QStringLiteral("открытие файла"));
    press(grid(2), QKeySequence::Undo);
    QCOMPARE(windowState(), before);
}

void tst_MatrixEditing::droppedTextPastesAtTheCellUnderThePointer()
{
    typeIntoCell(grid(1), 1, 2, QStringLiteral("old"));
    auto *data = new QMimeData;
    data->setText(QStringLiteral("7\t8\n9\t10\n"));
    // The point is column 1, row 2, so the two by two block covers columns 1 and 2 of rows 2 and
    // 3. The last cell is waited for, and once it is there the others must be as well.
    QVERIFY(drop(grid(1), data, {1, 2}));
    QTRY_COMPARE(grid(1)->Cells(2, 3), QStringLiteral("10"));
    QCOMPARE(grid(1)->Cells(1, 2), QStringLiteral("7"));
    QCOMPARE(grid(1)->Cells(2, 2), QStringLiteral("8"));
    QCOMPARE(grid(1)->Cells(1, 3), QStringLiteral("9"));
    // A single undo brings back the text that was there and empties the rest.
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(1, 2), QStringLiteral("old"));
    QCOMPARE(grid(1)->Cells(2, 3), QString());
}

// As a browser drags a page's table: its text drops the merged cell.
void tst_MatrixEditing::aDroppedTableWithMergedCellsLandsAsShown()
{
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<table><tr><td colspan=2>10</td><td>&minus;3</td></tr>"
                                 "<tr><td>4</td><td>5</td><td>6</td></tr></table>"));
    data->setText(QStringLiteral("10\t\u22123\n4\t5\t6\n"));
    // The table is three columns wide, with the merged 10 over two of them, so the 3 belongs in
    // column 3. Read from the text it would land in column 2. The minus sign of the page becomes a
    // plain hyphen, which makes the cell a number.
    QVERIFY(drop(grid(1), data, {1, 1}));
    QTRY_COMPARE(grid(1)->Cells(3, 2), QStringLiteral("6"));
    QCOMPARE((Texts{shown(grid(1)).at(1).mid(1, 3), shown(grid(1)).at(2).mid(1, 3)}), (Texts{{"10", "", "-3"}, {"4", "5", "6"}}));
}

void tst_MatrixEditing::theSumGridTakesNoDrop()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    QVERIFY(writeFile(path, "1\r\n"));
    const QStringList before = windowState();
    auto *text = new QMimeData;
    text->setText(QStringLiteral("7"));
    // Both kinds are refused while still over the grid: drop() returns false for them. Events are
    // then processed, because an accepted drop does its work later and the snapshot would
    // otherwise be taken too early.
    QVERIFY(!drop(grid(3), text, {0, 0}));
    QVERIFY(!drop(grid(3), fileData(path), {0, 0}));
    QCoreApplication::processEvents();
    // cppcheck-suppress knownConditionTrueFalse ; a drop taken would have changed the window
    QCOMPARE(windowState(), before);
    QVERIFY(!form_->findChild<WindowHistory *>()->canUndo());
}

// 200 characters over a million cells: pasted at once, undone and redone,
// but the 200 million characters a copy, a cut or a save would write out
// are refused first, and nothing changes.
void tst_MatrixEditing::oneValueOverAMillionCellsIsKeptOnceButNotWrittenOutPastTheBound()
{
    enterCounts(QStringLiteral("1000"), QStringLiteral("1000"));
    // The random fill puts digits into the cells first, so undo has something other than empty
    // cells to bring back.
    tick(true, false);
    calculate();
    // 200 characters in 1,000,000 cells are 200 million when written out, over the 128 million
    // that the message names. The paste is allowed since it does not write them out.
    const QString value(200, u'x');
    QGuiApplication::clipboard()->setText(value);
    selectBlock(grid(1), QRect(0, 0, 1000, 1000));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(grid(1)->Cells(999, 999), value);
    press(grid(1), QKeySequence::Undo);
    QVERIFY(grid(1)->Cells(999, 999) != value);
    press(grid(1), QKeySequence::Redo);
    QCOMPARE(grid(1)->Cells(999, 999), value);

    const QString refusal = QStringLiteral("В ячейках больше 128 млн символов текста: столько за один раз не записать. "
                                           "Очистите или сократите ячейки с длинным текстом.");
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Copy), QKeySequence(QKeySequence::Cut)}) {
        press(grid(1), key);
        QCOMPARE(boxes_->takeTexts(), QStringList{refusal});
        // The clipboard still holds the one value that was pasted, so the refusal came before
        // anything was put there. The cell checked next shows that a refused cut emptied nothing.
        QCOMPARE(QGuiApplication::clipboard()->text(), value);
        QCOMPARE(grid(1)->Cells(0, 0), value);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    }
    QCOMPARE(boxes_->takeTexts(), QStringList{refusal});
    // The refusal comes before the file is created, so there is not even an empty one.
    QVERIFY(!QFile::exists(path));
}

void tst_MatrixEditing::copyOffersATableOnlyWhereSpreadsheetsReadItBack_data()
{
    QTest::addColumn<Texts>("matrix");
    QTest::addColumn<bool>("table");

    // The numbers are at the edges: 2147483648 is one more than a signed 32-bit integer holds, and
    // the negative one has fifteen digits. One with sixteen digits is among the texts below for
    // which no table is offered.
    QTest::newRow("integers and an empty cell") << Texts{{"1", "", "-7"}, {"2147483648", "-999999999999999", "0"}} << true;
    QTest::newRow("the widest gnumeric reads") << Texts{QStringList(256, QStringLiteral("5"))} << true;
    QTest::newRow("wider") << Texts{QStringList(257, QStringLiteral("5"))} << false;
    // Spreadsheets' HTML imports read these as other texts or numbers.
    for (const char *text : {"007", "-0", "+7", " 7", "1e3", "1000000000000000", "a\tb", "line\nbreak", "<b>&amp;"})
        QTest::addRow("%s", text) << Texts{{"1", QString::fromUtf8(text)}} << false;
}

// Spreadsheets take the table rather than the text: it is offered only where
// it gives the same cells, and then pastes back as they are.
void tst_MatrixEditing::copyOffersATableOnlyWhereSpreadsheetsReadItBack()
{
    // The matrix gives the size of the block, columns from its first row, so its rows must all be
    // of one length.
    QFETCH(Texts, matrix);
    QFETCH(bool, table);
    const QSize size(static_cast<int>(matrix.front().size()), static_cast<int>(matrix.size()));
    // A block of the size pasted first grows the grids to it.
    const QString zeros(QStringList(size.width(), QStringLiteral("0")).join(u'\t') + u'\n');
    QGuiApplication::clipboard()->setText(zeros.repeated(size.height()));
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    // The cells are written directly, because some of the texts hold a tab or a line break and a
    // paste would have to quote them. The zeros pasted before are all replaced.
    for (int row = 0; row < size.height(); ++row)
        for (int column = 0; column < size.width(); ++column)
            writeCell(grid(1), column, row, matrix[row][column]);
    selectBlock(grid(1), QRect(QPoint(), size));
    press(grid(1), QKeySequence::Copy);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->formats().contains(QStringLiteral("text/plain")));
    QCOMPARE(copied->formats().contains(QStringLiteral("text/html")), table);
    if (!table)
        return;

    // The HTML is copied out before the clipboard is set again, since the clipboard owns the
    // copied data and drops it then. With the table as the only form on offer, the paste below
    // cannot fall back on the text.
    auto *tableOnly = new QMimeData;
    tableOnly->setData(QStringLiteral("text/html"), copied->data(QStringLiteral("text/html")));
    QGuiApplication::clipboard()->setMimeData(tableOnly);
    selectBlock(grid(2), QRect(0, 0, 1, 1));
    press(grid(2), QKeySequence::Paste);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    // The second grid may be larger than the block, so the rows and columns past it are cut off
    // before comparing.
    Texts pasted = shown(grid(2)).mid(0, size.height());
    for (QStringList &cells : pasted)
        cells = cells.mid(0, size.width());
    QCOMPARE(pasted, matrix);
}

void tst_MatrixEditing::pasteTakesWhatTheClipboardOffers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Texts>("rows"); // the top-left 2 x 2 cells afterwards

    QTest::newRow("an HTML table only")
        << "text/html" << QByteArray("<table><tr><td>1</td><td>x y</td></tr><tr><td>3</td><td>4</td></tr></table>")
        << Texts{{"1", "x y"}, {"3", "4"}};
    QTest::newRow("HTML with no table") << "text/html" << QByteArray("<p><b>42</b></p>") << Texts{{"42", ""}, {"", ""}};
    const QString utf16 = QStringLiteral("\uFEFF5\tпять\n6\t7");
    QTest::newRow("text in UTF-16 only")
        << "text/plain;charset=utf-16"
        << QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2) << Texts{{"5", "пять"}, {"6", "7"}};
    QTest::newRow("numbers apart by spaces") << "text/plain" << QByteArray(" 1  -2\n 3   4\n") << Texts{{"1", "-2"}, {"3", "4"}};
    QTest::newRow("a comma CSV with a semicolon in a cell")
        << "text/plain" << QByteArray("a;b,1\n3,4\n") << Texts{{"a;b", "1"}, {"3", "4"}};
    QTest::newRow("sep= names the separator") << "text/plain" << QByteArray("sep=;\n1,5;2\n3;4")
                                              << Texts{{"1,5", "2"}, {"3", "4"}};
    // As spreadsheets and web pages display numbers; what is no plain number stays as it came.
    QTest::newRow("numbers as displayed") << "text/plain"
                                          << QByteArray("\xE2\x88\x92" "5\t1\xC2\xA0" "234\n"
                                                        "12\xC2\xA0" "34\t\xE2\x80\xAF" "2\xE2\x80\xAF" "000")
                                          << Texts{{"-5", "1234"}, {QStringLiteral("12\u00A034"), "2000"}};
    // Taken away as from a table's cells: a page shows them as nothing there.
    QTest::newRow("no-break spaces at a cell's ends") << "text/plain"
                                                      << QByteArray("\xC2\xA0" "8\xC2\xA0\tx\xE2\x80\xAF\n\xC2\xA0\t7")
                                                      << Texts{{"8", "x"}, {"", "7"}};
    QTest::newRow("numbers as displayed, in an HTML table")
        << "text/html"
        << QByteArray("<table><tr><td>&minus;7</td><td>2&#8239;000&nbsp;000</td></tr><tr><td>&ndash;0</td><td>1&thinsp;000</td></tr></table>")
        << Texts{{"-7", "2000000"}, {QStringLiteral("\u20130"), "1000"}};
    // A fraction lands as shown, for Расчет to refuse, never as two integers.
    QTest::newRow("decimal commas beside integers") << "text/plain" << QByteArray("1,5\n2\n3,25")
                                                     << Texts{{"1,5", ""}, {"2", ""}};
    QTest::newRow("characters past 16 bits") << "text/plain" << QByteArray("\xF0\x9F\x98\x80\t1\n2\t\xF0\x9D\x9F\x98")
                                             << Texts{{QStringLiteral("\U0001F600"), "1"}, {"2", QStringLiteral("\U0001D7D8")}};
}

void tst_MatrixEditing::pasteTakesWhatTheClipboardOffers()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(Texts, rows);
    auto *offered = new QMimeData;
    offered->setData(type, data);
    // The clipboard takes over the object, so the test neither deletes it nor shares it between
    // rows.
    QGuiApplication::clipboard()->setMimeData(offered);
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE((Texts{shown(grid(1)).at(0).mid(0, 2), shown(grid(1)).at(1).mid(0, 2)}), rows);
}

namespace {

// Offers what a browser or a spreadsheet offers and counts what is fetched:
// from another program, each fetch goes over the X server.
class CountedOffer final : public QMimeData
{
public:
    // Mutable because retrieveData() is const and has to count all the same. The key is the type
    // asked for, so two ways of asking for text are counted apart.
    mutable QMap<QString, int> fetches;

protected:
    // QMimeData's own readers, such as text(), html() and data(), come through this function, so
    // whichever of them the paste uses is counted.
    QVariant retrieveData(const QString &type, QMetaType preferred) const override
    {
        ++fetches[type];
        return QMimeData::retrieveData(type, preferred);
    }
};

} // namespace

void tst_MatrixEditing::pasteTakesTheFaithfulFormFetchingEachOnce_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Texts>("rows"); // the top-left 3 x 4 cells afterwards
    QTest::addColumn<bool>("tableFetched");

    // A browser's text drops merged cells and a row's leading empty ones, and
    // breaks a line inside a cell: its table says where each value stands.
    QTest::newRow("merged cells: the table")
        << QByteArray("<table><tr><td colspan=\"2\">10</td><td>3</td></tr><tr><td>4</td><td>5</td><td>6</td></tr></table>")
        << "10\t3\n4\t5\t6\n" << Texts{{"10", "", "3"}, {"4", "5", "6"}, {"", "", ""}, {"", "", ""}} << true;
    QTest::newRow("a merged row: the table")
        << QByteArray("<table><tr><td rowspan=2> 1 </td><td>2</td></tr><tr><td>\n3\n</td></tr></table>") << "1\t2\n3\n"
        << Texts{{"1", "2", ""}, {"", "3", ""}, {"", "", ""}, {"", "", ""}} << true;
    QTest::newRow("empty cells a browser's text drops: the table")
        << QByteArray("<table><tr><td></td><td>2</td><td>3</td></tr><tr><td>4</td><td></td><td>6</td></tr>"
                      "<tr><td>7</td><td>8</td><td></td></tr><tr><td></td><td></td><td>9</td></tr></table>")
        << "2\t3\n4\t\t6\n7\t8\t\n9\n" << Texts{{"", "2", "3"}, {"4", "", "6"}, {"7", "8", ""}, {"", "", "9"}} << true;
    QTest::newRow("a line break in a cell: the table")
        << QByteArray("<table><tr><td>1<br>2</td><td>3</td></tr><tr><td>4</td><td>5</td></tr></table>") << "1\n2\t3\n4\t5\n"
        << Texts{{"1\n2", "3", ""}, {"4", "5", ""}, {"", "", ""}, {"", "", ""}} << true;
    QTest::newRow("a cell shown rounded: its true value")
        << QByteArray(R"(<table><tr><td sdval="2.5" sdnum="1049;0;0">3</td><td sdval="4">4</td></tr></table>)")
        << "3\t4\n" << Texts{{"2.5", "4", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}} << true;
    QTest::newRow("text beyond ASCII, no table") << QByteArray() << QStringLiteral("пять\t5\n")
                                                  << Texts{{QStringLiteral("пять"), "5", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}}
                                                  << false;
    // The same rule at every size: a large table is read as a small one is.
    const QString large = QString(QStringLiteral("1\t").repeated(98) + QStringLiteral("1\n")).repeated(100);
    const QByteArray largeTable
        = "<table>" + QByteArray("<tr><td></td>" + QByteArray("<td>1</td>").repeated(99) + "</tr>").repeated(100) + "</table>";
    QTest::newRow("a large table with empty cells a browser's text drops: the table")
        << largeTable << large
        << Texts(4, QStringList{"", "1", "1"}) << true;
}

void tst_MatrixEditing::pasteTakesTheFaithfulFormFetchingEachOnce()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    QFETCH(Texts, rows);
    QFETCH(bool, tableFetched);
    auto *offered = new CountedOffer;
    if (!html.isEmpty())
        offered->setData(QStringLiteral("text/html"), html);
    offered->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    offered->setText(text);
    QGuiApplication::clipboard()->setMimeData(offered);
    QCOMPARE(QGuiApplication::clipboard()->mimeData(), offered); // so its fetches are the paste's
    offered->fetches.clear();
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(corner(grid(1), 3, 4), rows);
    int texts = 0;
    for (auto fetched = offered->fetches.cbegin(); fetched != offered->fetches.cend(); ++fetched) {
        QVERIFY2(fetched.value() == 1, qPrintable(fetched.key()));
        texts += fetched.key().startsWith(QLatin1String("text/plain")) ? 1 : 0;
    }
    // The text first, which every program makes at once.
    QCOMPARE(texts, 1);
    QCOMPARE(offered->fetches.contains(QStringLiteral("text/html")), tableFetched);
}

void tst_MatrixEditing::pasteReadsWhatOtherProgramsOffer_data()
{
    QTest::addColumn<QString>("capture"); // the files a copy in that program offered
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<Texts>("rows"); // the top-left 3 x 4 cells afterwards

    const QStringList none(3);
    // A browser's text drops a row's leading empty cells and breaks lines inside a cell.
    QTest::newRow("chromium: empty cells") << "chromium-empty" << true
                                           << Texts{{"", "2", "3"}, {"4", "", "6"}, {"7", "8", ""}, {"", "", "9"}};
    QTest::newRow("chromium: a line break, a minus, a group space, a fraction")
        << "chromium-breaks" << true << Texts{{"1\n2", "3", ""}, {"-4", "1234", ""}, {"1,5", "", ""}, none};
    // Calc in a Russian locale: 2.5 shown as 3 is not taken for 3; a fraction stays whole.
    QTest::newRow("Calc: a rounded cell, a fraction, grouping") << "calc-ru" << true
        << Texts{{"1,5", "2,5", "-1234"}, {"2", "", "7"}, {"3,25", "abc", "-5"}, none};
    QTest::newRow("Calc: a column of fractions and an integer")
        << "calc-ru-column" << true << Texts{{"1,5", "", ""}, {"2", "", ""}, {"3,25", "", ""}, none};
    QTest::newRow("Calc: the same as text alone")
        << "calc-ru-column" << false << Texts{{"1,5", "", ""}, {"2", "", ""}, {"3,25", "", ""}, none};
    // gnumeric writes its minus as U+2212 and groups by a narrow no-break space.
    QTest::newRow("gnumeric: minus signs and grouping") << "gnumeric-ru" << true
        << Texts{{"1,5", "3", "-1234"}, {"2", "", "7"}, {"3,25", "abc", "-5"}, none};
}

// What chromium, Calc and gnumeric put on the X clipboard, as saved from it:
// each number lands as the program showed it, or as a text Расчет refuses.
void tst_MatrixEditing::pasteReadsWhatOtherProgramsOffer()
{
    QFETCH(QString, capture);
    QFETCH(bool, withTable);
    QFETCH(Texts, rows);
    const auto read = [&](const char *suffix) {
        QFile file(QStringLiteral(":/clipboard/%1.%2").arg(capture, QLatin1String(suffix)));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no capture %s", qPrintable(file.fileName()));
        return file.readAll();
    };
    auto *offered = new QMimeData;
    offered->setData(QStringLiteral("text/plain;charset=utf-8"), read("txt"));
    if (withTable)
        offered->setData(QStringLiteral("text/html"), read("html"));
    QGuiApplication::clipboard()->setMimeData(offered);
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(corner(grid(1), 3, 4), rows);
}

void tst_MatrixEditing::refusesWhatNoCellCanTake_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QString nothing = QStringLiteral("В буфере обмена нет ничего, что можно вставить в матрицу.");
    const QString nul = QStringLiteral("В тексте есть нулевой символ (NUL) или неполный символ: ячейка такой текст не хранит.");
    QTest::newRow("a picture pasted") << "paste" << "image/png" << QByteArray("\x89PNG") << nothing;
    QTest::newRow("nothing but a separator line") << "paste" << "text/plain" << QByteArray("sep=;\r\n") << nothing;
    QTest::newRow("HTML with a NUL only") << "paste" << "text/html"
                                          << QByteArray("<table><tr><td>1</td></tr>\0<tr><td>2</td></tr></table>", 54)
                                          << QStringLiteral("В HTML из буфера обмена есть нулевой символ (NUL): таблицу "
                                                            "из него не прочитать. Скопируйте её как текст.");
    QTest::newRow("an empty clipboard pasted") << "paste" << "text/plain" << QByteArray() << nothing;
    QTest::newRow("an HTML table past the rows")
        << "paste" << "text/html" << "<table>" + QByteArray("<tr><td>1</td></tr>").repeated(30'000) + "</table>"
        << QStringLiteral("Вставляемый блок не помещается: в матрице может быть не больше 1000 столбцов и 1000 строк.");
    // Pages made to hold a reader for seconds and hundreds of megabytes.
    QTest::newRow("HTML spans past the columns")
        << "paste" << "text/html" << "<table>" + QByteArray("<tr><td>0</td><td colspan=20000>1</td></tr>").repeated(200)
        << QStringLiteral("Вставляемый блок не помещается: в матрице может быть не больше 1000 столбцов и 1000 строк.");
    QTest::newRow("HTML tables nested ten thousand deep")
        << "paste" << "text/html" << QByteArray("<table><tr><td>").repeated(10'000) + "x"
        << QStringLiteral("HTML в буфере обмена вложен слишком глубоко, чтобы прочитать таблицу: скопируйте её как "
                          "текст.");
    // Open refuses a file holding one, so no cell may hold one to save.
    QTest::newRow("a NUL pasted") << "paste" << "text/plain" << QByteArray("1\t2\0003", 5) << nul;
    QTest::newRow("a NUL dropped") << "drop" << "text/plain" << QByteArray("7\0", 2) << nul;
    QTest::newRow("half a character pasted") << "paste" << "half a character" << QByteArray() << nul;
    QTest::newRow("two files dropped") << "drop" << "text/uri-list"
                                       << QByteArray("file:///tmp/a.csv\r\nfile:///tmp/b.csv\r\n")
                                       << QStringLiteral("Перетащите на матрицу один файл: сейчас их 2.");
    QTest::newRow("a web address dropped") << "drop" << "text/uri-list" << QByteArray("https://example.org/m.csv\r\n")
                                           << QStringLiteral("Открыть можно только файл на этом компьютере, а не "
                                                             "«https://example.org/m.csv».");
}

// The box says why, and the window and its history stay as they were.
void tst_MatrixEditing::refusesWhatNoCellCanTake()
{
    QFETCH(QString, how);
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    // Nothing is typed before the snapshot, so the history is empty, and at the end canUndo()
    // alone tells that the refusal added no step.
    const QStringList before = windowState();
    auto *offered = new QMimeData;
    offered->setData(type, data);
    if (type == QLatin1String("text/uri-list"))
        offered->setText(QString::fromLatin1(data)); // as file managers add it
    if (type == QLatin1String("half a character")) // which no UTF-8 can carry
        offered->setText(QStringLiteral("1\t") + QChar(0xD83D) + QStringLiteral("2"));
    if (how == QLatin1String("drop")) {
        (void)drop(grid(1), offered, {1, 1});
    } else {
        QGuiApplication::clipboard()->setMimeData(offered);
        selectBlock(grid(1), QRect(0, 0, 1, 1));
        press(grid(1), QKeySequence::Paste);
    }
    // A refused drop may tell its reason after drop() has returned, so the box is waited for in
    // both cases.
    QTRY_VERIFY(!boxes_->boxes().isEmpty());
    QCOMPARE(boxes_->takeTexts(), QStringList{message});
    QCOMPARE(windowState(), before);
    QVERIFY(!form_->findChild<WindowHistory *>()->canUndo());
}

// Painting, the tooltip and the error box look at no more of a text than they
// can show, while copy, save and undo give it back whole.
void tst_MatrixEditing::aLongCellIsKeptWholeAndShownByItsBeginning()
{
    // Ten digits a hundred thousand times are one million characters. The cell's display text is
    // cut at 256 of them, the tooltip at 100 and the error message at 200, while Cells() gives all
    // of them.
    const QString digits = QStringLiteral("1234567890").repeated(100'000);
    QGuiApplication::clipboard()->setText(digits);
    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Paste);
    QCOMPARE(grid(1)->Cells(0, 0), digits);
    const QModelIndex cell = grid(1)->model()->index(0, 0);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), digits.left(256));

    const QPoint at = grid(1)->visualRect(cell).center();
    // The tooltip event is sent straight to the viewport, which saves waiting for a resting
    // pointer. The row and the column in the text are counted from one.
    QHelpEvent hover(QEvent::ToolTip, at, grid(1)->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid(1)->viewport(), &hover);
    QCOMPARE(QToolTip::text(), QStringLiteral("Строка 1, столбец 1 (знаков: 1000000): ") + digits.left(100) + u'…');
    QToolTip::hideText();

    // It cannot be opened in place; typing replaces it.
    QTest::keyClick(grid(1), Qt::Key_F2);
    QCOMPARE(boxes_->takeTexts(), QStringList{QStringLiteral(
                                          "Текст ячейки слишком длинный, чтобы править его на месте (всего знаков: "
                                          "1000000): его можно заменить, начав ввод, скопировать или вырезать.")});
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(grid(1)->Cells(0, 0), digits);

    enterCounts(QStringLiteral("1"), QStringLiteral("1"));
    // The addition is on and the random fill off, or the fill would write over the long text
    // before it could be refused.
    tick(false, true);
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList{"'" + digits.left(200) + "…' is not a valid integer value."});

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.csv"));
    {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    }
    {
        const FileDialogAnswerer answer(path);
        press(grid(2), QKeySequence::Open);
    }
    // The text has gone through a file and into another grid, and all of its million characters
    // must be there.
    QCOMPARE(grid(2)->Cells(0, 0), digits);

    selectBlock(grid(1), QRect(0, 0, 1, 1));
    press(grid(1), QKeySequence::Cut);
    QCOMPARE(grid(1)->Cells(0, 0), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), digits + u'\n');
    press(grid(1), QKeySequence::Undo);
    QCOMPARE(grid(1)->Cells(0, 0), digits);

    grid(1)->setFocus();
    QTest::keyClicks(grid(1), QStringLiteral("5"));
    // The typed digit opens an editor and the focus moves to it, so Return is sent to the widget
    // that has the focus now and not to the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(grid(1)->Cells(0, 0), QStringLiteral("5"));
}

void tst_MatrixEditing::anOpenedFileReadsAsItsLinesSay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Texts>("rows");
    // A quote counts as quoting only at the start of a field; inside one it is an ordinary
    // character. Taken as an opening quote, it would swallow the comma and the next line as well.
    QTest::newRow("a quote inside an unquoted field") << "m.csv" << QByteArray("5\" screen,10\r\n1,2\r\n")
                                                       << Texts{{"5\" screen", "10"}, {"1", "2"}};
    // The same content with its lines changed round, so that the result cannot depend on what the
    // first line looks like.
    QTest::newRow("the same lines the other way round") << "m.csv" << QByteArray("1,2\r\n5\" screen,10\r\n")
                                                         << Texts{{"1", "2"}, {"5\" screen", "10"}};
    QTest::newRow("a semicolon in a comma CSV's first row")
        << "m.csv" << QByteArray("a;b,1,2\r\n3,4,5\r\n") << Texts{{"a;b", "1", "2"}, {"3", "4", "5"}};
    QTest::newRow("numpy.savetxt's spaces") << "m.txt" << QByteArray("1 -2 3\n40 5 -600\n")
                                            << Texts{{"1", "-2", "3"}, {"40", "5", "-600"}};
    // The line with the hint must not count as a row: the grid shown afterwards is compared whole
    // and has just one.
    QTest::newRow("a separator hint") << "m.csv" << QByteArray("sep=;\r\n1,5;2\r\n") << Texts{{"1,5", "2"}};
}

void tst_MatrixEditing::anOpenedFileReadsAsItsLinesSay()
{
    // The comparison at the end takes in the whole grid, so the expected rows also fix its size. A
    // stray empty row from the last line end would fail.
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Texts, rows);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QVERIFY(writeFile(path, content));
    {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence::Open);
    }
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(shown(grid(1)), rows);
}

#if defined(Q_OS_UNIX)
// A file system that takes only the first kilobytes, as a full disk does:
// the box names the cause, and no file is left behind, not even in part.
void tst_MatrixEditing::aFailedSaveNamesItsCause()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    // A million cells with at least a digit and a separator each make a file of 2,000,000 bytes or
    // more, far past the 16,384 allowed below, so the save has to fail part of the way.
    enterCounts(QStringLiteral("1000"), QStringLiteral("1000"));
    tick(true, false);
    calculate();
    struct rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises this signal, which ends the process by default. Ignored, it
    // lets the write fail with EFBIG instead, and that is the cause the box must name.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = rlim_t{16} * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QTRY_VERIFY(!boxes_->boxes().isEmpty());
    }
    // The limit holds for the whole process, later tests and the log included. It is put back
    // before the comparisons below, since one that fails leaves the function at once.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(boxes_->takeTexts(), QStringList{QStringLiteral("Не удалось сохранить файл «%1»: %2.")
                                                  .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)))});
    // Hidden files are listed too, so that a temporary file left beside the target would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
#endif

void tst_MatrixEditing::eachChangeTheUserDidNotTypeIsTold_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("heardAs");
    // The grids are 2 x 2 and the block starts at the second row and column, so it ends at the
    // third. Rows and columns are spoken counting from one, and the new size is told only when the
    // grids have grown.
    QTest::newRow("a paste that grows the grids")
        << "paste 2 x 2 at row 2, column 2"
        << "Второе слагаемое: вставлено, строки 2–3, столбцы 2–3; теперь 3 столбца, 3 строки";
    QTest::newRow("a paste that fits") << "paste 2 x 1 at row 1, column 1"
                                       << "Второе слагаемое: вставлено, строка 1, столбцы 1–2";
    QTest::newRow("one value over a selection") << "paste 1 x 1 over all"
                                                << "Второе слагаемое: вставлено, строки 1–2, столбцы 1–2";
    // Dropped at column 0, row 1, which is told as row 2, column 1. A single row or column is
    // named in the singular, without a range.
    QTest::newRow("a dropped text") << "drop" << "Второе слагаемое: вставлено, строка 2, столбец 1";
    QTest::newRow("a cut block") << "cut" << "Первое слагаемое: вырезано, строки 1–2, столбцы 1–2";
    QTest::newRow("a deleted cell") << "delete" << "Первое слагаемое: удалено, строка 1, столбец 1";
    QTest::newRow("an opened file") << "open" << "Первое слагаемое: открыт файл a.csv, 3 столбца, 2 строки";
    QTest::newRow("a saved file") << "save" << "Сумма: сохранено в файл Сумма.csv";
}

// What the user did not type is told after the keyboard's place: where a paste
// went and whether the matrices grew, what a cut or Delete emptied, the file
// opened or saved.
void tst_MatrixEditing::eachChangeTheUserDidNotTypeIsTold()
{
    // The name of the change steers the test: the words 2 x 2, 2 x 1, over all and row 2 in it
    // choose the text and the selection. Rewording a row in the data changes what is done.
    QFETCH(QString, change);
    QFETCH(QString, heardAs);
    QTemporaryDir folder;
    enterCounts(QStringLiteral("2"), QStringLiteral("2"));
    tick(true, false);
    calculate();
    // The calculation speaks as well. Its message is waited for first, so that it cannot arrive
    // late and take the place of the one under test.
    QTRY_VERIFY(!said().isEmpty());
    if (change.startsWith(QLatin1String("paste"))) {
        QGuiApplication::clipboard()->setText(change.contains(QLatin1String("2 x 2")) ? QStringLiteral("1\t2\n3\t4\n")
                                              : change.contains(QLatin1String("2 x 1")) ? QStringLiteral("1\t2\n")
                                                                                         : QStringLiteral("9"));
        selectBlock(grid(2), change.contains(QLatin1String("over all")) ? QRect(0, 0, 2, 2)
                             : change.contains(QLatin1String("row 2"))  ? QRect(1, 1, 1, 1)
                                                                        : QRect(0, 0, 1, 1));
        press(grid(2), QKeySequence::Paste);
    } else if (change == QLatin1String("drop")) {
        auto *text = new QMimeData;
        text->setText(QStringLiteral("5"));
        QVERIFY(drop(grid(2), text, QPoint(0, 1)));
    } else if (change == QLatin1String("cut") || change == QLatin1String("delete")) {
        selectBlock(grid(1), change == QLatin1String("cut") ? QRect(0, 0, 2, 2) : QRect(0, 0, 1, 1));
        press(grid(1), change == QLatin1String("cut") ? QKeySequence(QKeySequence::Cut) : QKeySequence(Qt::Key_Delete));
    } else if (change == QLatin1String("open")) {
        const QString path = folder.filePath(QStringLiteral("a.csv"));
        QVERIFY(writeFile(path, "1,2,3\r\n4,5,6\r\n"));
        const FileDialogAnswerer answer(path);
        press(grid(1), QKeySequence::Open);
    } else {
        const FileDialogAnswerer answer(folder.filePath(QStringLiteral("Сумма.csv")));
        press(grid(3), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    }
    QTRY_COMPARE(said(), heardAs);
    QCOMPARE(boxes_->takeTexts(), QStringList());
}

void tst_MatrixEditing::theKeyboardComesBackAfterAFileDialog_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("listOpen");
    QTest::newRow("open, the list closed") << 2 << false;
    QTest::newRow("open, the list open at the hand-over") << 2 << true;
    // The sum grid cannot open a file, so it stands for saving; grid 2 stands for opening.
    QTest::newRow("save, the list open at the hand-over") << 3 << true;
}

// However a file dialog closes, the keyboard is back in the grid it was for.
// A window manager may hand the window back while the dialog's completer
// list is still open (a screen reader holding back keys makes it show late):
// Qt takes that hand-over for a stale one and ignores it.
void tst_MatrixEditing::theKeyboardComesBackAfterAFileDialog()
{
    QFETCH(int, number);
    QFETCH(bool, listOpen);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    // Saved into a new file, so that no question about replacing one comes between.
    if (number != 3)
        QVERIFY(writeFile(path, "1,2,3\r\n"));
    TStringGrid *target = grid(number);
    QTimer answering;
    bool dialogHadTheKeyboard = false;
    connect(&answering, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        answering.stop();
        // Typed once the dialog has the keyboard, as a user does: a selected
        // file would lose to the name field then.
        dialogHadTheKeyboard = QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; });
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QDir::toNativeSeparators(path));
        if (listOpen) {
            // The list shows, and the window manager hands the window back meanwhile.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->completer()->popup()->show();
            form_->windowHandle()->requestActivate();
            QTest::qWait(50);
        }
        // As its Open or Save button does.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answering.start(5);
    press(target, number == 3 ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) : QKeySequence(QKeySequence::Open));
    QVERIFY(!answering.isActive());
    QVERIFY(dialogHadTheKeyboard);
    QTRY_COMPARE(QApplication::activeWindow(), form_.get());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(QApplication::focusWidget(), target);
    // A key the window gets goes to the grid.
    const int column = target->currentIndex().column();
    QTest::keyClick(form_->windowHandle(), Qt::Key_Right);
    QCOMPARE(target->currentIndex().column(), column + 1);
}

APPLICATION_TEST_MAIN(tst_MatrixEditing)

#include "tst_matrixediting.moc"
