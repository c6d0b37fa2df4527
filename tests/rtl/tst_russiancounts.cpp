/*
 * Checks that a number is joined to the Russian noun form it calls for, and that a matrix size is
 * built of two such phrases, columns before rows.
 */
#include "rtl/RussianCounts.h"

#include <QTest>

class tst_RussianCounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nounAgreesWithTheNumber_data();
    void nounAgreesWithTheNumber();
    void sizeNamesColumnsThenRows();
};

void tst_RussianCounts::nounAgreesWithTheNumber_data()
{
    QTest::addColumn<long long>("count");
    QTest::addColumn<QString>("said");
    QTest::newRow("zero") << 0LL << QStringLiteral("0 строк");
    QTest::newRow("one") << 1LL << QStringLiteral("1 строка");
    QTest::newRow("two") << 2LL << QStringLiteral("2 строки");
    QTest::newRow("four") << 4LL << QStringLiteral("4 строки");
    QTest::newRow("five") << 5LL << QStringLiteral("5 строк");
    // The last two digits decide before the last one does: 11 and 111 end in 1 yet take the third
    // form, while 21 takes the first.
    QTest::newRow("eleven, not like one") << 11LL << QStringLiteral("11 строк");
    QTest::newRow("twelve to fourteen, not like two") << 14LL << QStringLiteral("14 строк");
    QTest::newRow("twenty-one, like one") << 21LL << QStringLiteral("21 строка");
    QTest::newRow("one hundred eleven") << 111LL << QStringLiteral("111 строк");
    QTest::newRow("one thousand") << 1000LL << QStringLiteral("1000 строк");
    // The sign stays in the text but has no say in the form: -2 takes the same noun as 2.
    QTest::newRow("minus two") << -2LL << QStringLiteral("-2 строки");
}

void tst_RussianCounts::nounAgreesWithTheNumber()
{
    QFETCH(long long, count);
    QFETCH(QString, said);
    // The forms go in the order for 1, for 2 to 4, and for 5 and more.
    QCOMPARE(countOf(count, QStringLiteral("строка"), QStringLiteral("строки"), QStringLiteral("строк")), said);
}

void tst_RussianCounts::sizeNamesColumnsThenRows()
{
    QCOMPARE(matrixSize(3, 2), QStringLiteral("3 столбца, 2 строки"));
    QCOMPARE(matrixSize(1, 1000), QStringLiteral("1 столбец, 1000 строк"));
}

QTEST_GUILESS_MAIN(tst_RussianCounts)
#include "tst_russiancounts.moc"
