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
    void refusesANulRatherThanReadLess();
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
    QTest::newRow("spans fill their first cell")
        << QByteArray("<table><tr><td rowspan=2>1</td><td colspan=\" 2x\">2</td></tr><tr><td>3</td><td>4</td></tr>"
                      "<tr><td>5</td><td colspan=0>6</td></tr></table>")
        << Rows{{"1", "2", ""}, {"", "3", "4"}, {"5", "6", ""}};
    QTest::newRow("a span as wide as the grid at most")
        << QByteArray("<table><tr><td colspan=20000>1</td></tr></table>") << [] {
               QStringList row(1000);
               row.front() = QStringLiteral("1");
               return Rows{row};
           }();
    QTest::newRow("a row span past the last row ends there")
        << QByteArray("<table><tr><td rowspan=999999>1</td><td>2</td></tr></table>") << Rows{{"1", "2"}};
    QTest::newRow("whitespace as a page shows it")
        << QByteArray("<table><tr><td>\n  a \t b\n</td><td>x<br>y<br></td><td><p>p</p><div> q </div>r</td></tr></table>")
        << Rows{{"a b", "x\ny", "p\nq\nr"}};
    QTest::newRow("entities and group spaces kept")
        << QByteArray("<table><tr><td>1&#8239;234</td><td>&lt;b&gt;&amp;&nbsp;</td><td>\xE2\x80\x89" "5</td></tr></table>")
        << Rows{{QStringLiteral("1\u202F234"), QStringLiteral("<b>&"), QStringLiteral("\u20095")}};
    QTest::newRow("nothing a page shows at a cell's ends")
        << QByteArray("<table><tr><td>&nbsp;</td><td><br>5&nbsp;<br></td><td> &nbsp;1&nbsp;2 </td></tr></table>")
        << Rows{{"", "5", QStringLiteral("1\u00A02")}};
    // A browser lays rows out by their groups: no span leaves its group, the foot goes last.
    QTest::newRow("a head's row span ends with the head")
        << QByteArray("<table><thead><tr><th rowspan=3>h</th><th>1</th></tr></thead>"
                      "<tbody><tr><td>2</td><td>3</td></tr></tbody></table>")
        << Rows{{"h", "1"}, {"2", "3"}};
    QTest::newRow("the foot last wherever it stands")
        << QByteArray("<table><tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>1</td></tr><tr><td>2</td></tr></tbody></table>")
        << Rows{{"1"}, {"2"}, {"f"}};
    QTest::newRow("a row span of 0 reaches its group's end")
        << QByteArray("<table><tbody><tr><td rowspan=0>a</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr>"
                      "</tbody><tbody><tr><td>4</td><td>5</td></tr></tbody></table>")
        << Rows{{"a", "1"}, {"", "2"}, {"", "3"}, {"4", "5"}};
    // A spreadsheet's own value beside the shown one: a rounded number is not taken for the true one.
    QTest::newRow("values a spreadsheet holds beside what it shows")
        << QByteArray("<table><tr><td sdval=\"2.5\" sdnum=\"1049;0;0\">3</td><td sdval=\"3\">3,0</td>"
                      "<td sdval=\"1234\">1&nbsp;234</td><td sdval=\"45000\">15.03.2023</td>"
                      "<td x:num=\"0.25\">0</td><td x:num>7</td><td sdval=\"-5\">-5</td></tr></table>")
        << Rows{{"2.5", "3", "1234", "15.03.2023", "0.25", "7", "-5"}};
    QTest::newRow("UTF-8 whatever the page says")
        << QByteArray("<meta charset=\"windows-1251\"><table><tr><td>пять</td></tr></table>") << Rows{{"пять"}};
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

    QTest::newRow("too many rows") << QByteArray("<table>") + QByteArray("<tr><td>1</td></tr>").repeated(1001);
    QTest::newRow("too many columns") << QByteArray("<table><tr>") + QByteArray("<td>1</td>").repeated(1001);
    // Each would take seconds and hundreds of megabytes if its span were laid out.
    QTest::newRow("a span past the columns")
        << QByteArray("<table>") + QByteArray("<tr><td>0</td><td colspan=20000>1</td></tr>").repeated(200);
    QTest::newRow("spans over spans")
        << QByteArray("<table>") + QByteArray("<tr><td rowspan=1000 colspan=999>1</td><td>2</td></tr>").repeated(1000);
}

void tst_HtmlTable::refusesATableLargerThanTheLimitsAtOnce()
{
    QFETCH(QByteArray, html);
    const auto parsed = HtmlTable::read(html, 1000, 1000);
    QVERIFY(parsed);
    QVERIFY(parsed->tooLarge);
    QCOMPARE(parsed->block.columns, 0);
}

// Tables nested ten thousand deep: a parser without a limit takes seconds and gigabytes.
void tst_HtmlTable::refusesNestingTooDeepToRead()
{
    const QByteArray html = QByteArray("<table><tr><td>").repeated(10000) + "x";
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(html, 1000, 1000));
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::shown(QByteArray("<div>").repeated(100000)));
    QVERIFY(HtmlTable::read(QByteArray("<div>").repeated(150) + "<table><tr><td>1</td></tr></table>", 1000, 1000));
}

// The parser would end the page there: a table cut short, without a word.
void tst_HtmlTable::refusesANulRatherThanReadLess()
{
    const QByteArray html("<table><tr><td>1</td></tr>\0<tr><td>2</td></tr></table>", 54);
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(html, 1000, 1000));
}

void tst_HtmlTable::pageWithoutATableHasNone()
{
    QVERIFY(!HtmlTable::read("<p><b>42</b></p>", 1000, 1000));
    QCOMPARE(HtmlTable::shown("<p><b>42</b></p><p>x &amp; y</p>"), QStringLiteral("42\nx & y"));
}

QTEST_GUILESS_MAIN(tst_HtmlTable)
#include "tst_htmltable.moc"
