/*
 * Checks where TableAgreement::firstDifference finds that a table and its tab-separated text part
 * ways. Each data row pairs cells with a text and the expected point, or no point where the two
 * count as agreeing. The first rows list losses that are tolerated, the later ones differences
 * that must be reported.
 */
#include "rtl/TableAgreement.h"

#include "tests/rtl/CellRows.h"

#include <QTest>

#include <optional>

using Difference = std::optional<QPoint>;
// Lets Qt's meta-type system carry the type through the test table. It has to stand at global
// scope, before the addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(Difference)

class tst_TableAgreement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheFirstCellTheTextDoesNotHold_data();
    void findsTheFirstCellTheTextDoesNotHold();
};

void tst_TableAgreement::findsTheFirstCellTheTextDoesNotHold_data()
{
    QTest::addColumn<Rows>("table");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Difference>("difference");

    // No value means agreement; a QPoint holds column, then row, both from 0.
    const Difference agree;
    // What a browser's text is known to lose of its table.
    QTest::newRow("the same cells") << Rows{{"1", "2"}, {"3", "4"}} << "1\t2\n3\t4\n" << agree;
    QTest::newRow("leading and trailing empty cells dropped")
        << Rows{{"", "", "9"}, {"4", "", ""}} << "9\n4\n" << agree;
    // The text has two fields for three cells, so the 3 in column 2 must match the second field.
    QTest::newRow("a merged cell's place dropped") << Rows{{"10", "", "3"}, {"4", "5", "6"}} << "10\t3\n4\t5\t6\n"
                                                   << agree;
    // Two table rows become three text lines, so lines and rows cannot be paired by number.
    QTest::newRow("a line break in a cell made a row break") << Rows{{"1\n2", "3"}, {"4", "5"}} << "1\n2\t3\n4\t5"
                                                              << agree;
    QTest::newRow("a no-break space made a space, a minus a hyphen")
        << Rows{{QStringLiteral("1\u00A0234"), QStringLiteral("\u22125")}} << "1 234\t-5\r\n" << agree;
    QTest::newRow("empty rows on either side") << Rows{{"1"}, {""}, {"2"}} << "\n1\n2\n\n" << agree;
    // What the text does not show is no cell of the paste.
    QTest::newRow("a digit only the table holds") << Rows{{"15", "7"}} << "5\t7\n" << Difference(QPoint(0, 0));
    // Column 1, row 1: the table has 4 where the text has 5.
    QTest::newRow("another value further on") << Rows{{"1", "2"}, {"3", "4"}} << "1\t2\n3\t5\n"
                                              << Difference(QPoint(1, 1));
    QTest::newRow("a row only the table holds") << Rows{{"1"}, {"2"}, {"3"}} << "1\n2\n" << Difference(QPoint(0, 2));
    // The point lies one row below the table's last, so it need not name an existing cell.
    QTest::newRow("a row only the text holds") << Rows{{"1"}, {"2"}} << "1\n2\n3\n" << Difference(QPoint(0, 2));
    // The extra 8 is reported at column 0 of its row, not at the empty cell in column 1.
    QTest::newRow("a cell only the text holds") << Rows{{"1", ""}, {"2", ""}} << "1\n2\t8\n" << Difference(QPoint(0, 1));
}

void tst_TableAgreement::findsTheFirstCellTheTextDoesNotHold()
{
    QFETCH(Rows, table);
    QFETCH(QString, text);
    QFETCH(Difference, difference);
    QCOMPARE(TableAgreement::firstDifference(blockOf(table), text), difference);
}

QTEST_APPLESS_MAIN(tst_TableAgreement)
#include "tst_tableagreement.moc"
