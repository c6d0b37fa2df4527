/*
 * Exercises a grid of cells addressed by column and row, where a cell reads back as text whether
 * it was written as a text or as a number. The tests write single cells, runs, fills and pasted
 * blocks, then read them back with text(), plainNumber() and toInt(), or compare two stores. A
 * second concern is memory: bytes() is held to about a byte a cell for small numbers and for one
 * text repeated over a large area. No state passes between tests, since each function builds its
 * own stores.
 */
#include "rtl/CellStore.h"
#include "CellRows.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"

#include <QTest>

#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name without the ending, which
// then runs once for each row. Renaming one of a pair without the other leaves the test without
// its data.
class tst_CellStore : public QObject
{
    Q_OBJECT

private slots:
    void cellNeverWrittenReadsEmpty();
    void keepsEachCellsTextApart();
    void refusesNegativeCoordinates();
    void everyTextReadsBackAsWrittenAndConvertsAsStrToInt_data();
    void everyTextReadsBackAsWrittenAndConvertsAsStrToInt();
    void numbersAndTextsReplaceEachOther();
    void growingKeepsEveryCellInPlace();
    void aBlockCopiedAndPastedBackRestoresTheArea_data();
    void aBlockCopiedAndPastedBackRestoresTheArea();
    void anEmptyAreaCostsNothingAndPastesAsEmpty();
    void smallNumbersTakeOneByteAndWideOnesOnlyTheirColumn();
    void aFilledTextIsKeptOnceForAllItsCells();
    void aCellIsTheSameAsAnotherStoresOnlyWithTheSameText_data();
    void aCellIsTheSameAsAnotherStoresOnlyWithTheSameText();
    void aRunIsTheSameWhereItsTextsAre();
    void aSwapLeavesOutTheCellsItIsToldTo();
    void aRunCopiedWithinTheStoreReadsAsItWasBefore_data();
    void aRunCopiedWithinTheStoreReadsAsItWasBefore();
};

void tst_CellStore::cellNeverWrittenReadsEmpty()
{
    CellStore store;
    QCOMPARE(store.text(0, 0), QString());
    // Writing (2, 3) makes the store cover cells around it, so the reads below hit its neighbours:
    // the cell above, the one to the left and the one just below.
    store.setText(2, 3, QStringLiteral("x"));
    QCOMPARE(store.text(2, 2), QString());
    QCOMPARE(store.text(1, 3), QString());
    QCOMPARE(store.text(2, 4), QString());
    // Reading outside the grid is allowed and gives an empty text, even at a negative column; only
    // writing there is refused.
    QCOMPARE(store.text(-1, 0), QString());
    QCOMPARE(store.text(999, 999), QString());
}

void tst_CellStore::keepsEachCellsTextApart()
{
    CellStore store;
    store.setText(0, 0, QStringLiteral("a"));
    // (999, 0) and (0, 999) are mirror images, so a store that mixed up column and row would
    // return "b" for "c".
    store.setText(999, 0, QStringLiteral("b"));
    store.setText(0, 999, QStringLiteral("c"));
    // A second write to the same cell replaces the first, so "d" is expected below and not "a".
    store.setText(0, 0, QStringLiteral("d"));
    store.setText(5, 5, QString());
    QCOMPARE(store.text(0, 0), QStringLiteral("d"));
    QCOMPARE(store.text(999, 0), QStringLiteral("b"));
    QCOMPARE(store.text(0, 999), QStringLiteral("c"));
    QCOMPARE(store.text(5, 5), QString());
}

void tst_CellStore::refusesNegativeCoordinates()
{
    CellStore store;
    // Each coordinate is tried with the other one valid, so a check that looked at only one of
    // them would fail here.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.setText(-1, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.setText(0, -1, QStringLiteral("x")));
}

void tst_CellStore::everyTextReadsBackAsWrittenAndConvertsAsStrToInt_data()
{
    QTest::addColumn<QString>("text");
    // Plain decimal numbers, which the store keeps as numbers...
    QTest::newRow("zero") << "0";
    QTest::newRow("digit") << "7";
    QTest::newRow("negative") << "-5";
    QTest::newRow("largest") << "2147483647";
    QTest::newRow("smallest") << "-2147483648";
    // The byte range runs from -100 to 151, which is 252 values. The two rows after this pair step
    // one past either end, where a number needs wider storage but must read back just the same.
    QTest::newRow("smallest in a byte") << "-100";
    QTest::newRow("largest in a byte") << "151";
    QTest::newRow("just past a byte") << "152";
    QTest::newRow("just below a byte") << "-101";
    // ...and texts that only look like them, kept as typed.
    QTest::newRow("leading zeros") << "007";
    // Kept as the number 0 this would read back as "0", just as "007" would come back as "7". A
    // text counts as a number only if printing that number gives the same characters again.
    QTest::newRow("minus zero") << "-0";
    QTest::newRow("plus sign") << "+3";
    QTest::newRow("leading space") << " 5";
    QTest::newRow("hex") << "$A";
    QTest::newRow("negative hex") << "-0x10";
    // One past either end of a 32-bit integer: accumulating the digits without an overflow check
    // would wrap round to a number of the other sign.
    QTest::newRow("past the largest") << "2147483648";
    QTest::newRow("past the smallest") << "-2147483649";
    QTest::newRow("eleven digits") << "12345678901";
    QTest::newRow("minus alone") << "-";
    QTest::newRow("trailing space") << "1 ";
    // Unicode classes this character as a decimal digit, so a test with QChar::isDigit() would
    // take it for a 3. Only the characters 0 to 9 may make a number.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663");
    QTest::newRow("word") << QStringLiteral("пять");
    QTest::newRow("empty") << "";
}

void tst_CellStore::everyTextReadsBackAsWrittenAndConvertsAsStrToInt()
{
    QFETCH(QString, text);
    CellStore store;
    // For the "empty" row this also shows that writing an empty text clears a number.
    store.setNumber(1, 2, 99); // what was there before must not show through
    store.setText(1, 2, text);
    QCOMPARE(store.text(1, 2), text);
    // A number kept as such reads back the same when written as a number.
    if (const auto plain = store.plainNumber(1, 2)) {
        // The run has one value and starts at row 3, right below the cell under test, so the
        // number path is compared with the same expected text.
        store.setNumbers(1, 3, std::vector<std::int32_t>{*plain});
        QCOMPARE(store.text(1, 3), text);
    }

    // StrToInt sets the expectation: either a value, with expectedRefusal left empty, or the
    // message of its error.
    QString expectedRefusal;
    std::int32_t expected = 0;
    try {
        expected = StrToInt(text);
    } catch (const EConvertError &error) {
        expectedRefusal = error.Message();
    }
    // If both accept, the values must agree. If both refuse, the messages must agree. If only the
    // store accepts, the check after the comparison fails, and if only the store refuses, its
    // message is compared with an empty one.
    try {
        QCOMPARE(store.toInt(1, 2), expected);
        QVERIFY2(expectedRefusal.isEmpty(), "accepted a text StrToInt refuses");
    } catch (const EConvertError &error) {
        QCOMPARE(error.Message(), expectedRefusal);
    }
}

void tst_CellStore::numbersAndTextsReplaceEachOther()
{
    CellStore store;
    store.setText(0, 0, QStringLiteral("$A"));
    // The cell goes from text to the widest negative number, then back to text and to empty, so
    // each kind of content has to drop what the previous kind left.
    store.setNumber(0, 0, std::numeric_limits<std::int32_t>::min());
    QCOMPARE(store.text(0, 0), QStringLiteral("-2147483648"));
    store.setText(0, 0, QStringLiteral(" 1"));
    // With its leading space this is kept as text, yet it converts to 1, because toInt() follows
    // StrToInt and not the stricter rule for plain numbers.
    QCOMPARE(store.text(0, 0), QStringLiteral(" 1"));
    QCOMPARE(store.toInt(0, 0), 1);
    store.setText(0, 0, QString());
    QCOMPARE(store.text(0, 0), QString());
    // A cleared cell is refused like an empty string; it does not count as 0.
    QVERIFY_THROWS_EXCEPTION(EConvertError, (void)store.toInt(0, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.setNumber(-1, 0, 1));
}

// Room is made column by column; taller columns must move every cell to its new place.
void tst_CellStore::growingKeepsEveryCellInPlace()
{
    CellStore store;
    // Texts lie on the diagonal and numbers elsewhere, each different: (1, 1) holds "x1" and (2,
    // 1) holds 21. A cell that landed in the wrong place would therefore show.
    const auto textAt = [](int column, int row) { return column == row ? QStringLiteral("x%1").arg(column) : QString(); };
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (column == row)
                store.setText(column, row, textAt(column, row));
            else
                store.setNumber(column, row, column * 10 + row);
        }
    }
    // The first call asks for more columns at the same height, the second for taller columns, and
    // the write at (20, 30) reaches past both limits at once.
    store.reserve(5, 4);
    store.reserve(5, 9);
    store.setNumber(20, 30, 1);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            QCOMPARE(store.text(column, row),
                     column == row ? textAt(column, row) : QString::number(column * 10 + row));
    // The last cell of the 5 by 9 area was reserved but never written, so it must be empty and not
    // hold a leftover from a move.
    QCOMPARE(store.text(4, 8), QString());
    QCOMPARE(store.text(20, 30), QStringLiteral("1"));
}

void tst_CellStore::aBlockCopiedAndPastedBackRestoresTheArea_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("inside what is covered") << QRect(1, 1, 2, 2);
    // The test fills columns and rows 0 to 4. This area spans columns 2 to 7 and rows 3 to 7, so
    // part of the copy comes from cells that were never covered.
    QTest::newRow("reaching past it") << QRect(2, 3, 6, 5);
    QTest::newRow("wholly past it") << QRect(10, 10, 2, 2);
    QTest::newRow("one cell") << QRect(0, 0, 1, 1);
}

// What a step keeps of an area before it is written, and puts back on undo:
// every text, numbers and others, and the empty cells around them.
void tst_CellStore::aBlockCopiedAndPastedBackRestoresTheArea()
{
    QFETCH(QRect, area);
    CellStore store;
    // Texts and numbers alternate along both directions: (1, 2) holds "t12" as 1 + 2 divides by 3,
    // while (1, 3) holds the number -2.
    const auto original = [](int column, int row) {
        if (column > 4 || row > 4)
            return QString();
        return (column + row) % 3 == 0 ? QStringLiteral("t%1%2").arg(column).arg(row) : QString::number(column - row);
    };
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 5; ++row)
            store.setText(column, row, original(column, row));

    const CellBlock saved = store.copy(area);
    QCOMPARE(saved.columns, area.width());
    QCOMPARE(saved.rows, area.height());
    // Overwritten with other texts and numbers, then put back.
    CellBlock other{area.width(), area.height(), {}};
    // The number goes in before the text because in the one-cell case both land on (0, 0), and the
    // check after the paste expects "other" there.
    other.cells.setNumber(area.width() - 1, area.height() - 1, 42);
    other.cells.setText(0, 0, QStringLiteral("other"));
    store.paste(area.topLeft(), other);
    QCOMPARE(store.text(area.left(), area.top()), QStringLiteral("other"));
    // Makes sure the paste really changed the area; otherwise the restore below would prove
    // nothing.
    QVERIFY(rowsOf(store.copy(area)) != rowsOf(saved));
    store.paste(area.topLeft(), saved);
    QCOMPARE(rowsOf(store.copy(area)), rowsOf(saved));
    // Twelve columns and rows take in the area that begins at (10, 10) as well, and show that
    // cells outside the pasted area kept their contents.
    for (int column = 0; column < 12; ++column)
        for (int row = 0; row < 12; ++row)
            QCOMPARE(store.text(column, row), original(column, row));
}

void tst_CellStore::anEmptyAreaCostsNothingAndPastesAsEmpty()
{
    CellStore store;
    store.setNumber(0, 0, 1);
    store.setText(999, 999, QStringLiteral("far"));
    // The two written cells are the far corners, both outside this area, so the copy must weigh no
    // more than a store nothing was written to.
    const CellBlock empty = store.copy(QRect(1, 1, 500, 500));
    QCOMPARE(empty.cells.bytes(), CellStore().bytes());

    const CellBlock full = store.copy(QRect(0, 0, 1000, 1000));
    QCOMPARE(full.cells.text(999, 999), QStringLiteral("far"));
    // The block states its size but holds no cells. Pasting it must clear the whole area rather
    // than skip the cells it lacks.
    store.paste({0, 0}, CellBlock{1000, 1000, {}});
    QCOMPARE(store.text(0, 0), QString());
    QCOMPARE(store.text(999, 999), QString());
    QCOMPARE(store.copy(QRect(0, 0, 1000, 1000)).cells.bytes(), CellStore().bytes());
}

// A million digits and their sums take a byte a cell, in the store and in a
// copy of them; a wide number costs four more bytes a row, in its column only.
void tst_CellStore::smallNumbersTakeOneByteAndWideOnesOnlyTheirColumn()
{
    constexpr int size = 1000;
    constexpr std::size_t cells = std::size_t{size} * size;
    // An allowance of 65,536 bytes for everything besides the cells. Together with the million
    // cells that is 1,065,536, so even two bytes a cell would fail.
    constexpr std::size_t overhead = std::size_t{64} * 1024;
    CellStore store;
    store.reserve(size, size); // as a grid makes room for what it shows
    std::vector<std::int32_t> column(size);
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y)
            column[static_cast<std::size_t>(y)] = (x + y) % 19 - (x == 0 ? 100 : 0);
        store.setNumbers(x, 0, column);
    }
    QVERIFY2(store.bytes() <= cells + overhead, QByteArray::number(store.bytes()).constData());
    QVERIFY(store.copy(QRect(0, 0, size, size)).cells.bytes() <= cells + overhead);
    QCOMPARE(store.text(0, 0), QStringLiteral("-100"));
    QCOMPARE(store.text(3, 4), QStringLiteral("7"));

    // Two numbers past the byte range in one column: the limit below grows by 4,000 bytes, four
    // for each of the 1,000 rows, and not by that much for each column.
    store.setNumber(7, 9, std::numeric_limits<std::int32_t>::max());
    store.setNumber(7, 10, 152);
    QVERIFY(store.bytes() <= cells + size * sizeof(std::int32_t) + overhead);
    QCOMPARE(store.text(7, 9), QStringLiteral("2147483647"));
    QCOMPARE(store.plainNumber(7, 10), 152);
    QCOMPARE(store.text(7, 11), QStringLiteral("%1").arg((7 + 11) % 19));
    // Starts at (6, 8), so cell (7, 9) of the store is (1, 1) of the copy. The copy has 12 cells;
    // taking the wide column along at full height would cost 4,000 bytes and break the limit
    // below.
    const CellBlock copied = store.copy(QRect(6, 8, 3, 4));
    QCOMPARE(copied.cells.text(1, 1), QStringLiteral("2147483647"));
    QVERIFY(copied.cells.bytes() < 1024);
}

// 3,000 characters over a million cells: about a byte a cell, through a copy
// and a paste too; other fills and writes over part of it leave the rest as it was.
void tst_CellStore::aFilledTextIsKeptOnceForAllItsCells()
{
    constexpr int size = 1000;
    constexpr std::size_t aByteACell = std::size_t{size} * size + std::size_t{64} * 1024;
    // At two bytes a character this is 6,000 bytes, so a copy for each cell would take six
    // billion.
    const QString text(3000, u'x');
    CellStore store;
    store.fill(QRect(0, 0, size, size), text);
    QVERIFY2(store.bytes() <= aByteACell, QByteArray::number(store.bytes()).constData());
    QCOMPARE(store.text(size - 1, size - 1), text);
    QVERIFY(store.sameValue(5, 5, store, 5, 5));

    CellStore pasted;
    pasted.paste({0, 0}, store.copy(QRect(0, 0, size, size)));
    QVERIFY2(pasted.bytes() <= aByteACell, QByteArray::number(pasted.bytes()).constData());
    QVERIFY(pasted.sameCell(size - 1, 0, store));

    store.fill(QRect(1, 1, 2, 2), QStringLiteral("y"));
    // The middle of the filled area is overwritten by fills of other sizes, and a fill with "7"
    // must store a number just as setText() does.
    store.fill(QRect(1, 2, 1, 1), QStringLiteral("7"));
    store.setText(0, 0, QStringLiteral("z"));
    QCOMPARE(store.text(0, 0), QStringLiteral("z"));
    QCOMPARE(store.text(1, 1), QStringLiteral("y"));
    QCOMPARE(store.plainNumber(1, 2), 7);
    QCOMPARE(store.text(2, 2), QStringLiteral("y"));
    // Cells directly around the overwritten ones and at the end of a column, where a fill that ran
    // too far or split the shared text wrongly would show.
    for (const QPoint cell : {QPoint(1, 0), QPoint(1, 3), QPoint(2, size - 1), QPoint(3, 1), QPoint(0, 1)})
        QCOMPARE(store.text(cell.x(), cell.y()), text);
    // The pasted store was filled from a copy, so the later writes to the first store must not
    // reach it: (1, 1) now differs and (1, 0) still matches.
    QVERIFY(!store.sameCell(1, 1, pasted));
    QVERIFY(store.sameCell(1, 0, pasted));
    store.fill(QRect(0, 0, size, size), QString());
    QVERIFY(store.isEmpty(size - 1, size - 1));
}

void tst_CellStore::aCellIsTheSameAsAnotherStoresOnlyWithTheSameText_data()
{
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<bool>("same");
    QTest::newRow("same number") << "-5" << "-5" << true;
    QTest::newRow("other number") << "1" << "1000" << false;
    QTest::newRow("same wide number") << "2147483647" << "2147483647" << true;
    QTest::newRow("other wide number") << "2147483647" << "-2147483648" << false;
    // Both convert to 7, but cells are compared by the text they show.
    QTest::newRow("number and its other spelling") << "7" << "007" << false;
    QTest::newRow("same text") << "пять" << "пять" << true;
    QTest::newRow("other text") << " 5" << "5 " << false;
    QTest::newRow("empty and number") << "" << "0" << false;
    QTest::newRow("both empty") << "" << "" << true;
}

// Also where one store has never covered the cell and the other has cleared it.
void tst_CellStore::aCellIsTheSameAsAnotherStoresOnlyWithTheSameText()
{
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(bool, same);
    CellStore one;
    CellStore other;
    one.setText(3, 2, mine);
    // This store covers the cell before it is written and holds "x" for a moment, so for an empty
    // text one side has been cleared and the other may never have held anything. Comparing both
    // ways round shows the order does not matter.
    other.reserve(10, 10);
    other.setText(3, 2, QStringLiteral("x"));
    other.setText(3, 2, theirs);
    QCOMPARE(one.sameCell(3, 2, other), same);
    QCOMPARE(other.sameCell(3, 2, one), same);
    QCOMPARE(one.isEmpty(3, 2), mine.isEmpty());
    QVERIFY(one.sameCell(9, 9, other));
}

// A text filled over a column reads the same as the same text typed into
// each cell, or filled again; a cell left out of the comparison may differ.
void tst_CellStore::aRunIsTheSameWhereItsTextsAre()
{
    constexpr int size = 1000;
    CellStore filled;
    filled.fill(QRect(0, 0, 1, size), QStringLiteral("abc"));
    CellStore typed;
    for (int row = 0; row < size; ++row)
        typed.setText(2, row, QStringLiteral("abc"));
    QVERIFY(filled.sameRun(0, 0, typed, 2, 0, size));
    CellStore refilled;
    // Joined at run time, so this string has its own buffer and a comparison by address alone
    // would wrongly call the runs different.
    refilled.fill(QRect(0, 0, 1, size), QStringLiteral("ab") + QLatin1Char('c'));
    QVERIFY(filled.sameRun(0, 0, refilled, 0, 0, size));
    refilled.fill(QRect(0, 0, 1, 1), QStringLiteral("abd"));
    QVERIFY(!filled.sameRun(0, 0, refilled, 0, 0, size));

    typed.setNumber(2, size - 1, 1 << 30);
    QVERIFY(!filled.sameRun(0, 0, typed, 2, 0, size));
    // A nonzero entry means the row is compared. Only the last row, where the wide number stands,
    // is left out.
    std::vector<std::uint8_t> only(size, 1);
    only.back() = 0;
    QVERIFY(filled.sameRun(0, 0, typed, 2, 0, size, only.data()));

    // Past what a store covers, its cells are empty.
    const CellStore none;
    QVERIFY(!none.sameRun(0, 0, filled, 0, 0, size));
    // Starts at row 1,000, the first one below the fill, so both runs lie past what was written.
    QVERIFY(none.sameRun(0, size, filled, 0, size, size));
    filled.fill(QRect(0, 0, 1, size), QString());
    QVERIFY(none.sameRun(0, 0, filled, 0, 0, size));
}

// Cells left out of a swap read as they did, though their column's shared
// text went across with the cells that did go.
void tst_CellStore::aSwapLeavesOutTheCellsItIsToldTo()
{
    const auto column = [](const CellStore &store, int x) {
        QStringList texts;
        for (int row = 0; row < 4; ++row)
            texts << store.text(x, row);
        return texts;
    };
    CellStore one;
    one.fill(QRect(0, 0, 1, 4), QStringLiteral("x"));
    one.setNumber(0, 3, 1 << 30);
    CellStore other;
    other.fill(QRect(1, 0, 1, 4), QStringLiteral("y"));
    other.setText(1, 2, QStringLiteral("own"));
    const std::array<std::uint8_t, 4> only{1, 0, 1, 1};

    // Row 1 is left out. The other three trade places, so "own" and the wide number each move to
    // the other store while row 1 keeps "x" here and "y" there.
    one.swapRun(0, 0, other, 1, 0, 4, only.data());
    QCOMPARE(column(one, 0), QStringList({"y", "x", "own", "y"}));
    QCOMPARE(column(other, 1), QStringList({"x", "y", "x", "1073741824"}));
    // The same swap again undoes the first, which shows that nothing was lost or duplicated on the
    // way.
    one.swapRun(0, 0, other, 1, 0, 4, only.data());
    QCOMPARE(column(one, 0), QStringList({"x", "x", "x", "1073741824"}));
    QCOMPARE(column(other, 1), QStringList({"y", "y", "own", "y"}));
}

void tst_CellStore::aRunCopiedWithinTheStoreReadsAsItWasBefore_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("from");
    // Rows 0 to 3 go to rows 1 to 4, where copying from the top would spread "own" through the
    // run. The next case is the reverse: copying from the bottom would spread the last value.
    QTest::newRow("one row down, over itself") << QPoint(0, 1) << QPoint(0, 0);
    QTest::newRow("one row up, over itself") << QPoint(0, 0) << QPoint(0, 1);
    QTest::newRow("onto itself") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("into another column") << QPoint(1, 2) << QPoint(0, 0);
}

// A run of texts, a shared text, a wide and a small number, copied onto a
// run of the same store that may overlap it: each cell gets what the run
// held before the copy began.
void tst_CellStore::aRunCopiedWithinTheStoreReadsAsItWasBefore()
{
    QFETCH(QPoint, to);
    QFETCH(QPoint, from);
    const QStringList run{"own", "shared", "2147483647", "7"};
    CellStore store;
    store.setText(from.x(), from.y(), run[0]);
    // A fill of a single cell stores its text by the shared route, unlike setText() one line
    // earlier.
    store.fill(QRect(from.x(), from.y() + 1, 1, 1), run[1]);
    store.setText(from.x(), from.y() + 2, run[2]);
    store.setText(from.x(), from.y() + 3, run[3]);

    store.copyRun(to.x(), to.y(), store, from.x(), from.y(), 4);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(store.text(to.x(), to.y() + row), run[row]);
}

// Supplies main() with a QCoreApplication, so no display is needed. The include below must stay,
// because a class with Q_OBJECT declared in a .cpp file needs its moc code in the same file.
QTEST_GUILESS_MAIN(tst_CellStore)
#include "tst_cellstore.moc"
