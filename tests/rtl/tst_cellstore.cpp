#include "rtl/CellStore.h"

#include <QTest>

#include <stdexcept>

class tst_CellStore : public QObject
{
    Q_OBJECT

private slots:
    void cellNeverWrittenReadsEmpty();
    void keepsEachCellsTextApart();
    void refusesNegativeCoordinates();
};

void tst_CellStore::cellNeverWrittenReadsEmpty()
{
    CellStore store;
    QCOMPARE(store.text(0, 0), QString());
    store.setText(2, 3, QStringLiteral("x"));
    QCOMPARE(store.text(2, 2), QString());
    QCOMPARE(store.text(1, 3), QString());
    QCOMPARE(store.text(2, 4), QString());
    QCOMPARE(store.text(-1, 0), QString());
    QCOMPARE(store.text(999, 999), QString());
}

void tst_CellStore::keepsEachCellsTextApart()
{
    CellStore store;
    store.setText(0, 0, QStringLiteral("a"));
    store.setText(999, 0, QStringLiteral("b"));
    store.setText(0, 999, QStringLiteral("c"));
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
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.setText(-1, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.setText(0, -1, QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(tst_CellStore)
#include "tst_cellstore.moc"
