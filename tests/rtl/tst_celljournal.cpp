/*
 * Tests the journal that undoes and redoes writes to a CellStore. Each test calls keep on an area
 * before writing to it, and where exchange follows, close comes first. An exchange swaps the kept
 * cells with those in the store, so the same call serves as undo and, repeated, as redo. The
 * random test judges this by comparing snapshots of the store's texts; the others check the area,
 * the change test and the memory used.
 */
#include "rtl/CellJournal.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

// Large enough for all random writes: a corner is at most 19 and an area at most 4 cells long, so
// no write goes past column or row 22.
constexpr int Side = 24;

using Snapshot = std::vector<QString>;

Snapshot snapshot(const CellStore &store)
{
    Snapshot texts;
    for (int column = 0; column < Side; ++column)
        for (int row = 0; row < Side; ++row)
            texts.push_back(store.text(column, row));
    return texts;
}

// Every kind of cell the store keeps apart: empty, small, wide, text.
QString anyText(QRandomGenerator &random)
{
    switch (random.bounded(5)) {
    case 0:
        return {};
    case 1:
        // The range -120 to 169 crosses both ends of the one-byte range, -100 to 151, so small and
        // wide numbers mix in a column.
        return QString::number(random.bounded(-120, 170));
    case 2:
        return QString::number(random.bounded(-1000000000, 1000000000));
    case 3:
        return QStringLiteral("t%1").arg(random.bounded(100));
    default:
        return QStringLiteral("007");
    }
}

// One of a few texts that fill many cells at once, each kept once a column.
QString sharedText(QRandomGenerator &random)
{
    return QStringLiteral("shared %1").arg(random.bounded(3));
}

} // namespace

class tst_CellJournal : public QObject
{
    Q_OBJECT

private slots:
    void exchangingUndoesAndRedoesAnyWrites_data();
    void exchangingUndoesAndRedoesAnyWrites();
    void aCellWrittenTwiceIsKeptAsItFirstWas();
    void writingWhatIsThereChangesNothing();
    void aFillKeepsOneByteACell();
};

void tst_CellJournal::exchangingUndoesAndRedoesAnyWrites_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<QString>("writes");
    for (int seed = 1; seed <= 40; ++seed)
        for (const char *writes : {"blocks", "cells", "fills"})
            QTest::addRow("%s, seed %d", writes, seed) << seed << QString::fromLatin1(writes);
}

// Random writes, blocks, single cells or one text over an area, anywhere
// around what was written before (left of it, above it, far off), over cells
// holding texts of their own or shared: one exchange brings back every cell
// as it was, a second every cell as it was written.
void tst_CellJournal::exchangingUndoesAndRedoesAnyWrites()
{
    QFETCH(int, seed);
    QFETCH(QString, writes);
    const bool cellByCell = writes == QLatin1String("cells");
    // The seed comes from the data row, so a failing row repeats with the same writes.
    QRandomGenerator random(static_cast<quint32>(seed));
    CellStore store;
    // The first cells stay within columns and rows 0 to 16, while later writes reach 22, so the
    // journal also meets cells the store has not held before.
    store.fill(QRect(random.bounded(Side / 2), random.bounded(Side / 2), 6, 6), sharedText(random));
    for (int i = 0; i < 60; ++i)
        store.setText(random.bounded(Side / 2), random.bounded(Side / 2), anyText(random));
    const Snapshot before = snapshot(store);

    CellJournal journal;
    for (int write = 0; write < 8; ++write) {
        const int column = random.bounded(Side - 4);
        const int row = random.bounded(Side - 4);
        if (cellByCell) {
            // keep has to come before the write, as it reads the old text from the store.
            journal.keep(store, column, row);
            store.setText(column, row, anyText(random));
            continue;
        }
        const QRect area(column, row, 1 + random.bounded(4), 1 + random.bounded(4));
        if (writes == QLatin1String("fills")) {
            journal.keep(store, area);
            store.fill(area, random.bounded(4) == 0 ? anyText(random) : sharedText(random));
            continue;
        }
        CellBlock block{area.width(), area.height(), {}};
        block.cells.fill(QRect(0, 0, area.width(), area.height()), sharedText(random));
        // About half the cells get a text of their own over the shared one; some of these are
        // empty, so a paste also clears cells.
        for (int x = 0; x < area.width(); ++x)
            for (int y = 0; y < area.height(); ++y)
                if (random.bounded(2) == 0)
                    block.cells.setText(x, y, anyText(random));
        journal.keep(store, area);
        store.paste(area.topLeft(), block);
    }
    journal.close();
    const Snapshot after = snapshot(store);

    journal.exchange(store);
    QVERIFY(snapshot(store) == before);
    journal.exchange(store);
    QVERIFY(snapshot(store) == after);
    // A third exchange shows that a redo leaves the journal able to undo again.
    journal.exchange(store);
    QVERIFY(snapshot(store) == before);
}

void tst_CellJournal::aCellWrittenTwiceIsKeptAsItFirstWas()
{
    CellStore store;
    store.setText(3, 3, QStringLiteral("first"));
    CellJournal journal;
    journal.keep(store, 3, 3);
    store.setNumber(3, 3, 1);
    // This area includes (3, 3), which now holds 1. The journal must hold on to "first" from the
    // earlier keep, or the exchange would bring back 1.
    journal.keep(store, QRect(2, 2, 3, 3));
    store.setNumber(3, 3, 2);
    journal.close();
    QCOMPARE(journal.area(), QRect(2, 2, 3, 3));
    journal.exchange(store);
    QCOMPARE(store.text(3, 3), QStringLiteral("first"));
}

void tst_CellJournal::writingWhatIsThereChangesNothing()
{
    CellStore store;
    store.setText(1, 1, QStringLiteral("x"));
    store.setNumber(2, 1, 1 << 30);
    store.fill(QRect(3, 0, 1, 3), QStringLiteral("shared"));
    CellJournal journal;
    journal.keep(store, QRect(0, 0, 4, 4));
    store.setText(1, 1, QStringLiteral("x"));
    store.setNumber(2, 1, 1 << 30);
    store.fill(QRect(3, 0, 1, 3), QStringLiteral("shared"));
    QVERIFY(!journal.changes(store));
    // Both numbers are too wide for a byte, so only their values can tell the cells apart.
    store.setNumber(2, 1, 1 << 29);
    QVERIFY(journal.changes(store));
}

// Column by column over a grid of digits, as a fill writes: a byte a cell.
void tst_CellJournal::aFillKeepsOneByteACell()
{
    constexpr int size = 1000;
    CellStore store;
    std::vector<std::int32_t> digits(size, 7);
    CellJournal journal;
    // The first pass replaces empty cells with 7, the second replaces 7 with 3. Keeping the same
    // cells again must add next to nothing: the limit below is 1,000,000 bytes plus 32 KiB for
    // both passes together.
    for (int pass = 0; pass < 2; ++pass) {
        for (int column = 0; column < size; ++column) {
            journal.keep(store, QRect(column, 0, 1, size));
            store.setNumbers(column, 0, digits);
        }
        digits.assign(size, 3);
    }
    journal.close();
    QVERIFY2(journal.bytes() <= std::size_t{size} * size + std::size_t{32} * 1024, QByteArray::number(journal.bytes()).constData());
    journal.exchange(store);
    // The kept state is the one before both passes, so undo gives an empty cell rather than 7.
    QCOMPARE(store.text(999, 999), QString());
    journal.exchange(store);
    QCOMPARE(store.text(999, 999), QStringLiteral("3"));
}

// The main made here needs no display. The .moc include after it is required because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_CellJournal)
#include "tst_celljournal.moc"
