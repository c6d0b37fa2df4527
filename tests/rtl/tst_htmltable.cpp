/*
 * Feeds pages of markup to HtmlTable and compares the grid of cell texts that comes out. Each row
 * of test data goes to HtmlTable::read with both limits at 1000, and rowsOf turns the returned
 * block into rows for the comparison. The checks keep four outcomes apart: a block with cells, a
 * result marked tooLarge with an empty block, no result for a page without a table, and an
 * exception for nesting too deep. The tests share no state, so they can run in any order.
 */
#include "rtl/Exceptions.h"
#include "rtl/HtmlTable.h"

#include "tests/rtl/CellRows.h"

#include <QTest>

class tst_HtmlTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheCellsAPageShows_data();
    void readsTheCellsAPageShows();
    void refusesATableLargerThanTheLimitsAtOnce_data();
    void refusesATableLargerThanTheLimitsAtOnce();
    void refusesNestingTooDeepToRead();
    void pageWithoutATableHasNone();
};


void tst_HtmlTable::readsTheCellsAPageShows_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("plain") << QByteArray("<table><tr><td>1</td><td>-2</td></tr><tr><td>3</td><td></td></tr></table>")
                           << Rows{{"1", "-2"}, {"3", ""}};
    QTest::newRow("as a browser copies it")
        << QByteArray("<meta charset='utf-8'><html><body><!--StartFragment--><table style=\"x\"><thead><tr><th>a</th>"
                      "</tr></thead><tbody><tr><td>5</td></tr></tbody></table><!--EndFragment--></body></html>")
        << Rows{{"a"}, {"5"}};
    // The first cell covers column 0 of the second row, so 3 and 4 move on to columns 1 and 2 and
    // the covered place reads as empty. The colspan " 2x" counts as 2 in spite of the space and
    // the letter. The last row is also three wide, with an empty cell after 6.
    QTest::newRow("spans fill their first cell")
        << QByteArray("<table><tr><td rowspan=2>1</td><td colspan=\" 2x\">2</td></tr><tr><td>3</td><td>4</td></tr>"
                      "<tr><td>5</td><td colspan=0>6</td></tr></table>")
        << Rows{{"1", "2", ""}, {"", "3", "4"}, {"5", "6", ""}};
    // A colspan of 20000 is cut to 1000, which just fits the limit of 1000, so the table is read
    // and not refused.
    QTest::newRow("a span as wide as the grid at most")
        << QByteArray("<table><tr><td colspan=20000>1</td></tr></table>") << [] {
               QStringList row(1000);
               row.front() = QStringLiteral("1");
               return Rows{row};
           }();
    QTest::newRow("a row span past the last row ends there")
        << QByteArray("<table><tr><td rowspan=999999>1</td><td>2</td></tr></table>") << Rows{{"1", "2"}};
    // Runs of whitespace shrink to one space and vanish at the ends of a cell. A br at the end
    // adds no line, while p and div each put their text on a line of its own.
    QTest::newRow("whitespace as a page shows it")
        << QByteArray("<table><tr><td>\n  a \t b\n</td><td>x<br>y<br></td><td><p>p</p><div> q </div>r</td></tr></table>")
        << Rows{{"a b", "x\ny", "p\nq\nr"}};
    // The literal is split before the 5 because a hex escape takes in every hex digit that follows
    // it.
    QTest::newRow("entities and group spaces kept")
        << QByteArray("<table><tr><td>1&#8239;234</td><td>&lt;b&gt;&amp;&nbsp;</td><td>\xE2\x80\x89" "5</td></tr></table>")
        << Rows{{QStringLiteral("1\u202F234"), QStringLiteral("<b>&\u00A0"), QStringLiteral("\u20095")}};
    QTest::newRow("UTF-8 whatever the page says")
        << QByteArray("<meta charset=\"windows-1251\"><table><tr><td>пять</td></tr></table>") << Rows{{"пять"}};
    // The inner cells are joined by a space into one outer cell, and the second table is not read.
    QTest::newRow("the first table; one inside a cell is its text")
        << QByteArray("<p>x</p><table><tr><td><table><tr><td>1</td><td>2</td></tr></table></td><td>3</td></tr></table>"
                      "<table><tr><td>9</td></tr></table>")
        << Rows{{"1 2", "3"}};
    QTest::newRow("scripts and styles are no text")
        << QByteArray("<table><tr><td><style>td{}</style><script>x()</script>7</td></tr></table>") << Rows{{"7"}};
}

void tst_HtmlTable::readsTheCellsAPageShows()
{
    QFETCH(QByteArray, html);
    QFETCH(Rows, rows);
    const auto parsed = HtmlTable::read(html, 1000, 1000);
    QVERIFY(parsed);
    QVERIFY(!parsed->tooLarge);
    QCOMPARE(rowsOf(parsed->block), rows);
}

void tst_HtmlTable::refusesATableLargerThanTheLimitsAtOnce_data()
{
    QTest::addColumn<QByteArray>("html");

    // One row past the limit of 1000; the next case is one column past it.
    QTest::newRow("too many rows") << QByteArray("<table>") + QByteArray("<tr><td>1</td></tr>").repeated(1001);
    QTest::newRow("too many columns") << QByteArray("<table><tr>") + QByteArray("<td>1</td>").repeated(1001);
    // Each would take seconds and hundreds of megabytes if its span were laid out.
    QTest::newRow("a span past the columns")
        << QByteArray("<table>") + QByteArray("<tr><td>0</td><td colspan=20000>1</td></tr>").repeated(200);
    // The first row fits: 999 columns and one more make 1000. In the second row columns 0 to 998
    // are still covered, so its wide cell starts at column 999 and would end at 1998.
    QTest::newRow("spans over spans")
        << QByteArray("<table>") + QByteArray("<tr><td rowspan=1000 colspan=999>1</td><td>2</td></tr>").repeated(1000);
}

void tst_HtmlTable::refusesATableLargerThanTheLimitsAtOnce()
{
    QFETCH(QByteArray, html);
    const auto parsed = HtmlTable::read(html, 1000, 1000);
    QVERIFY(parsed);
    QVERIFY(parsed->tooLarge);
    // A refused table carries no cells, so a caller has to look at tooLarge before it uses the
    // block.
    QCOMPARE(parsed->block.columns, 0);
}

// Tables nested ten thousand deep: a parser without a limit takes seconds and gigabytes.
void tst_HtmlTable::refusesNestingTooDeepToRead()
{
    const QByteArray html = QByteArray("<table><tr><td>").repeated(10000) + "x";
    // Depth is reported by an exception, not by tooLarge, and text keeps such a limit as well as
    // read.
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(html, 1000, 1000));
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::text(QByteArray("<div>").repeated(100000)));
}

void tst_HtmlTable::pageWithoutATableHasNone()
{
    QVERIFY(!HtmlTable::read("<p><b>42</b></p>", 1000, 1000));
    QCOMPARE(HtmlTable::text("<p><b>42</b></p><p>x &amp; y</p>"), QStringLiteral("42\nx & y"));
}

// The test class is defined in this source file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(tst_HtmlTable)
#include "tst_htmltable.moc"
