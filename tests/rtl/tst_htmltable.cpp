/*
 * Checks how a table in an HTML page becomes a block of cells holding what a browser would show,
 * and how a page without a table gives its text. Data tests pair HTML with expected rows; most go
 * through readRows, which calls HtmlTable::read with the limits of a 1000 by 1000 grid and turns
 * the block into lists of strings. Three outcomes are kept apart: an empty result when no table is
 * shown, a result marked tooLarge, and an Exception for input that the reader will not parse.
 * HtmlTable::shown is the way for a page's text outside tables.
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
    void leavesOutWhatABrowserDoesNotShow_data();
    void leavesOutWhatABrowserDoesNotShow();
    void takesRowsAndCellsWherePageWrapsThem_data();
    void takesRowsAndCellsWherePageWrapsThem();
    void readsAFormFieldAsItShows_data();
    void readsAFormFieldAsItShows();
    void readsSpansAsBrowsersParseThem_data();
    void readsSpansAsBrowsersParseThem();
    void clampsAColumnSpanAsBrowsersDoNotToTheGrid();
    void trimsEverySpaceAPageShowsAsNothingAtACellsEnds_data();
    void trimsEverySpaceAPageShowsAsNothingAtACellsEnds();
    void refusesATableLargerThanTheLimitsAtOnce_data();
    void refusesATableLargerThanTheLimitsAtOnce();
    void refusesNestingTooDeepToRead();
    void refusesANulRatherThanReadLess();
    void refusesATagOfMoreAttributesThanAPageHas();
    void pageWithoutATableHasNone();
    void pageShowsNeitherItsHeadNorWhatItHides();
};

namespace {

// The rows read from the first table, with the grid's limits.
Rows readRows(const QByteArray &html)
{
    // The row limit comes first, then the column limit. A missing or too large table gives a row
    // that no sample expects, so the comparison fails and prints it, where dereferencing an empty
    // result would crash.
    const auto parsed = HtmlTable::read(html, 1000, 1000);
    if (!parsed || parsed->tooLarge)
        return {{QStringLiteral("(no table)")}};
    return rowsOf(parsed->block);
}

// A table of one row of cells, as a test writes it.
QByteArray oneRow(const QByteArray &cells)
{
    // The cells are pasted as they are, tags included, so a test can also put a wrapper between
    // the row and its cells.
    return "<table><tr>" + cells + "</tr></table>";
}

} // namespace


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
    // The 1 takes column 0 of two rows and " 2x" counts as 2, so the 2 takes columns 1 and 2. In
    // the second row column 0 is taken, and 3 and 4 land in columns 1 and 2. A column span of 0
    // counts as one, so the 6 leaves the last place empty. Covered places stay empty; the value is
    // not repeated.
    QTest::newRow("spans fill their first cell")
        << QByteArray("<table><tr><td rowspan=2>1</td><td colspan=\" 2x\">2</td></tr><tr><td>3</td><td>4</td></tr>"
                      "<tr><td>5</td><td colspan=0>6</td></tr></table>")
        << Rows{{"1", "2", ""}, {"", "3", "4"}, {"5", "6", ""}};
    // 20000 is brought down to 1000 columns, which just fits the limit given to read, so the table
    // is not too large.
    QTest::newRow("a span as wide as the grid at most")
        << QByteArray("<table><tr><td colspan=20000>1</td></tr></table>") << [] {
               QStringList row(1000);
               row.front() = QStringLiteral("1");
               return Rows{row};
           }();
    QTest::newRow("a row span past the last row ends there")
        << QByteArray("<table><tr><td rowspan=999999>1</td><td>2</td></tr></table>") << Rows{{"1", "2"}};
    // Runs of spaces, tabs and newlines become one space, a br starts a new line and one at the
    // end adds nothing. The paragraph and the div each stand on a line of their own, so the r
    // after them starts a third.
    QTest::newRow("whitespace as a page shows it")
        << QByteArray("<table><tr><td>\n  a \t b\n</td><td>x<br>y<br></td><td><p>p</p><div> q </div>r</td></tr></table>")
        << Rows{{"a b", "x\ny", "p\nq\nr"}};
    // The narrow space inside the number stays, as does the thin space before the 5, while the
    // no-break space at the end goes. The literal is split after \x89 because a hex escape would
    // take the 5 as one more digit.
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
    // The foot is written first and lands last, since rows are placed by the kind of their group
    // and not by their order in the page.
    QTest::newRow("the foot last wherever it stands")
        << QByteArray("<table><tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>1</td></tr><tr><td>2</td></tr></tbody></table>")
        << Rows{{"1"}, {"2"}, {"f"}};
    // The body row comes first although it is written last. The span of 0 then reaches from the
    // second foot row to the third, the end of the foot, which moves the 3 to column 1.
    QTest::newRow("a row span in the feet ends with them")
        << QByteArray("<table><tfoot><tr><td>1</td></tr><tr><td rowspan=0>f</td><td>2</td></tr><tr><td>3</td></tr>"
                      "</tfoot><tbody><tr><td>b</td></tr></tbody></table>")
        << Rows{{"b", ""}, {"1", ""}, {"f", "2"}, {"", "3"}};
    // The a covers three rows and stops with its tbody, so the 4 of the next group is back in
    // column 0.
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
    // The bytes are UTF-8 and the meta tag claims otherwise. Following the tag would turn the word
    // into other letters.
    QTest::newRow("UTF-8 whatever the page says")
        << QByteArray("<meta charset=\"windows-1251\"><table><tr><td>пять</td></tr></table>") << Rows{{"пять"}};
    // The inner table does not add columns: its cells become text of the outer cell, set apart by
    // a space. The second table of the page is not read.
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

void tst_HtmlTable::leavesOutWhatABrowserDoesNotShow_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<Rows>("rows");

    // A hidden row would clear a row of the grid that the page never showed.
    QTest::newRow("a hidden row takes no place")
        << QByteArray("<table><tr><td>1</td></tr><tr hidden><td>2</td></tr><tr style=\"display:none\"><td>3</td></tr>"
                      "<tr><td>4</td></tr></table>")
        << Rows{{"1"}, {"4"}};
    // Hiding a group takes its rows out as if they were not written, whether by attribute or by
    // style.
    QTest::newRow("a hidden row group takes its rows")
        << QByteArray("<table><thead hidden><tr><td>h</td></tr></thead><tbody><tr><td>1</td></tr></tbody>"
                      "<tbody style=\"display:none\"><tr><td>2</td></tr></tbody></table>")
        << Rows{{"1"}};
    // A collapsed row gives up its place, unlike one with visibility hidden, which stays as a row
    // of empty cells.
    QTest::newRow("a collapsed row is gone")
        << QByteArray("<table><tr style=\"visibility:collapse\"><td>1</td></tr><tr><td>2</td></tr></table>")
        << Rows{{"2"}};
    QTest::newRow("a hidden cell takes no place, the next ones move left")
        << oneRow("<td>1</td><td style=\"display: none\">2</td><td hidden>3</td><td>4</td>") << Rows{{"1", "4"}};
    // The span counts shown rows. The hidden one does not use it up, so the a still covers the row
    // of the 2 and pushes it to column 1.
    QTest::newRow("a row span reaches over a hidden row into the next shown")
        << QByteArray("<table><tr><td rowspan=2>a</td><td>1</td></tr><tr hidden><td>x</td></tr><tr><td>2</td></tr>"
                      "</table>")
        << Rows{{"a", "1"}, {"", "2"}};
    QTest::newRow("hidden text in a cell is no part of it")
        << oneRow("<td><span style=\"display:none\">1</span>5</td><td>6<b hidden>7</b></td>") << Rows{{"5", "6"}};
    // An element with display none takes everything inside with it, so neither display nor
    // visibility set on a child can bring the child back.
    QTest::newRow("display none is not undone inside")
        << oneRow(R"(<td><div style="display:none"><span style="display:inline;visibility:visible">1</span></div>)"
                  "2</td>")
        << Rows{{"2"}};
    // The attribute is the browser's own style for display, so a display in the style attribute
    // overrides it. With revert the browser's style applies again, and the 2 is hidden.
    QTest::newRow("a hidden attribute gives way to the style's display")
        << oneRow("<td><span hidden style=\"display:inline\">1</span></td><td><span hidden style=\"display:revert\">2"
                  "</span></td>")
        << Rows{{"1", ""}};
    // Visibility hides text and not places: the cell stays in column 0, and a child may turn
    // itself visible again.
    QTest::newRow("visibility hidden keeps the place, visible inside shows again")
        << oneRow(R"(<td style="visibility:hidden">1<span style="visibility:visible">2</span></td><td>3</td>)")
        << Rows{{"2", "3"}};
    // The first cell inherits the row's visibility and lands empty, but both the row and the cell
    // keep their places.
    QTest::newRow("visibility inherited from the row, undone by a cell")
        << QByteArray("<table><tr style=\"visibility:hidden\"><td>1</td><td style=\"visibility:visible\">2</td></tr>"
                      "<tr><td>3</td><td>4</td></tr></table>")
        << Rows{{"", "2"}, {"3", "4"}};
    // The value inherit, and unset for a property that is inherited, take the hidden state of the
    // cell; initial goes back to visible, so the 3 alone shows.
    QTest::newRow("visibility inherit and unset take the parent's")
        << oneRow("<td style=\"visibility:hidden\"><b style=\"visibility:inherit\">1</b><i style=\"visibility:unset\">2"
                  "</i><u style=\"visibility:initial\">3</u></td>")
        << Rows{{"3"}};
    // Each cell's style hides it; the last cell shows.
    QTest::newRow("styles hide as CSS reads them")
        << oneRow("<td style=\"color:red ; DISPLAY : NONE\">1</td>"
                  "<td style=\"display:none !important; display:block\">2</td>"
                  "<td style=\"display:block;display:none\">3</td>"
                  "<td style=\"display:none;display:bogus\">4</td>"
                  "<td style=\"display:none;display:12px\">5</td>"
                  "<td style=\"display:/**/none\">6</td>"
                  "<td style=\"display:none!IMPORTANT;display:block!important\">7</td>"
                  "<td style=\"Visibility:Hidden\">8</td><td>9</td>")
        << Rows{{"7", "", "9"}};
    // The word none does not count in a quoted string, a comment or a url. "none block" is no
    // valid display value and is ignored as a whole, and "inline flow-root" is a valid pair. In
    // the last cell the important declaration wins over the later one, but only for the cell
    // itself, so its child can show the 8.
    QTest::newRow("styles that hide nothing")
        << oneRow("<td style=\"display:none;display:block\">1</td>"
                  "<td style=\"font-family:'a;display:none'\">2</td>"
                  "<td style=\"/*display:none*/color:red\">3</td>"
                  "<td style=\"background:url(a;display:none)\">4</td>"
                  "<td style=\"display:inline flow-root\">5</td>"
                  "<td style=\"visibility:hidden;visibility:visible\">6</td>"
                  "<td style=\"display:none block\">7</td>"
                  "<td style=\"visibility:hidden ! important;visibility:visible\">"
                  "<b style=\"visibility:visible\">8</b></td>")
        << Rows{{"1", "2", "3", "4", "5", "6", "7", "8"}};
    // Closed, a details element shows its first summary alone; a second summary is content like
    // the rest. Open, it shows both on lines of their own.
    QTest::newRow("a closed details shows its summary")
        << oneRow("<td><details><summary>7</summary>8<p>9</p></details></td>"
                  "<td><details open><summary>1</summary>2</details></td>"
                  "<td><details><summary>3</summary><summary>4</summary></details></td>")
        << Rows{{"7", "1\n2", "3"}};
    QTest::newRow("a closed dialog shows nothing")
        << oneRow("<td><dialog>1</dialog>2</td><td><dialog open>3</dialog></td>") << Rows{{"2", "3"}};
    // The first three tables lie in something not shown: hidden itself, inside a closed details,
    // inside a div with display none. The search passes over them and takes the fourth.
    QTest::newRow("the first table shown")
        << QByteArray("<table hidden><tr><td>1</td></tr></table><details><summary>s</summary><table><tr><td>2</td>"
                      "</tr></table></details><div style=\"display:none\"><table><tr><td>3</td></tr></table></div>"
                      "<table><tr><td>4</td></tr></table>")
        << Rows{{"4"}};
    // A template's row must not become a row of the table, nor its content a cell's text.
    QTest::newRow("templates, comments and the head are never shown")
        << QByteArray("<head><title>t</title></head><table><template><tr><td>9</td></tr></template>"
                      "<tr><td>1<!--2--><template>3</template><noembed>4</noembed></td></tr></table>")
        << Rows{{"1"}};
}

void tst_HtmlTable::leavesOutWhatABrowserDoesNotShow()
{
    QFETCH(QByteArray, html);
    QFETCH(Rows, rows);
    QCOMPARE(readRows(html), rows);
}

// libxml2's parser keeps what a browser moves out of a table around its rows.
void tst_HtmlTable::takesRowsAndCellsWherePageWrapsThem_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("rows in a form")
        << QByteArray("<table><form action=x><tr><td>1</td></tr></form><tr><td>2</td></tr></table>")
        << Rows{{"1"}, {"2"}};
    // Rows are found through the wrappers at their place in the group, in the order written, and
    // the wrapped foot row still counts as foot and lands last.
    QTest::newRow("rows in a div, a span and a b in a row group")
        << QByteArray("<table><tbody><div><tr><td>1</td></tr></div><span><tr><td>2</td></tr></span>"
                      "<b><tr><td>3</td></tr></b></tbody><tfoot><div><tr><td>f</td></tr></div></tfoot></table>")
        << Rows{{"1"}, {"2"}, {"3"}, {"f"}};
    QTest::newRow("cells in a form in a row")
        << oneRow("<form><td>1</td></form><td>2</td><div><td>3</td></div>") << Rows{{"1", "2", "3"}};
    // Cells outside a row share one until a real row or group begins: 1 and 2 land together, 3 and
    // 4 in rows of their own. Shorter rows are filled up with empty cells to the width of the
    // widest.
    QTest::newRow("cells without a row make one")
        << QByteArray("<table><td>1</td><td>2</td><tr><td>3</td></tr><tbody><td>4</td></tbody></table>")
        << Rows{{"1", "2"}, {"3", ""}, {"4", ""}};
    // A browser puts these rows beside the wrapper and not in it, so the wrapper's hidden state
    // must not be passed on to them, though it would be to real children.
    QTest::newRow("a wrapper's own hiding leaves the rows moved out of it")
        << QByteArray("<table><div hidden><tr><td>1</td></tr></div><span style=\"visibility:hidden\"><tr><td>2</td>"
                      "</tr></span><details><tr><td>3</td></tr></details></table>")
        << Rows{{"1"}, {"2"}, {"3"}};
    // The span of 0 ends with the tbody around the form, neither earlier at the end of the form
    // nor later in the next group.
    QTest::newRow("a row span stays in its group through a wrapper")
        << QByteArray("<table><tbody><form><tr><td rowspan=0>a</td><td>1</td></tr><tr><td>2</td></tr></form></tbody>"
                      "<tbody><tr><td>3</td><td>4</td></tr></tbody></table>")
        << Rows{{"a", "1"}, {"", "2"}, {"3", "4"}};
    // The search for wrapped rows must not go down into a cell: these two rows belong to the inner
    // table and become two lines of the outer cell.
    QTest::newRow("a nested table's wrapped rows are its own")
        << oneRow("<td><table><form><tr><td>1</td></tr><tr><td>2</td></tr></form></table></td><td>3</td>")
        << Rows{{"1\n2", "3"}};
}

void tst_HtmlTable::takesRowsAndCellsWherePageWrapsThem()
{
    QFETCH(QByteArray, html);
    QFETCH(Rows, rows);
    QCOMPARE(readRows(html), rows);
}

void tst_HtmlTable::readsAFormFieldAsItShows_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("text");

    QTest::newRow("an input its value") << QByteArray("<input value=\" 5 \">") << QStringLiteral("5");
    QTest::newRow("a number input its value") << QByteArray("<input type=NUMBER value=-7>") << QStringLiteral("-7");
    QTest::newRow("an input without a value nothing") << QByteArray("<input>") << QString();
    // What the page keeps for itself or shows as dots, a tick or nothing has no text to land, even
    // where it has a value.
    QTest::newRow("a hidden input nothing") << QByteArray("<input type=hidden value=5>") << QString();
    QTest::newRow("a password nothing") << QByteArray("<input type=password value=5>") << QString();
    QTest::newRow("boxes to tick nothing")
        << QByteArray("<input type=Checkbox value=5 checked><input type=radio value=6>") << QString();
    // A field is a box of its own in the line, so its value does not run together with the letters
    // around it.
    QTest::newRow("an input apart from the text around") << QByteArray("x<input value=5>y") << QStringLiteral("x 5 y");
    QTest::newRow("an invisible input nothing")
        << QByteArray("<input style=\"visibility:hidden\" value=5>") << QString();
    QTest::newRow("a text area its text") << QByteArray("<textarea>\n12\n</textarea>") << QStringLiteral("12");
    QTest::newRow("a button its text") << QByteArray("<button type=button> 6 </button>") << QStringLiteral("6");
    QTest::newRow("a drop-down its selected option")
        << QByteArray("<select><option>1<option selected>2<option>3</select>") << QStringLiteral("2");
    QTest::newRow("a drop-down the last option selected")
        << QByteArray("<select><option selected>1<option selected>2</select>") << QStringLiteral("2");
    // Nothing is selected, so the first option open to choice shows: 0 is disabled itself, 1 by
    // its group, and 4 is next. Its spaces are trimmed.
    QTest::newRow("a drop-down else the first option that can be chosen")
        << QByteArray("<select><option disabled>0<optgroup label=g disabled><option>1</optgroup>"
                      "<optgroup label=h><option> 4 </option><option>5</optgroup></select>")
        << QStringLiteral("4");
    // The label is what a browser shows; both the value and the option's own text give way to it.
    QTest::newRow("a drop-down an option's label")
        << QByteArray("<select><option value=x label=9>nine</select>") << QStringLiteral("9");
    // The list would leave out a hidden option, but the closed field shows the selected one, so
    // the placeholder is what the user sees.
    QTest::newRow("a drop-down its hidden placeholder")
        << QByteArray("<select><option hidden selected value=\"\">Выберите</option><option>1</select>")
        << QStringLiteral("Выберите");
    QTest::newRow("a list box its selected options")
        << QByteArray("<select multiple><option selected>1<option>2<option selected>3</select>")
        << QStringLiteral("1\n3");
    // A size above 1 makes it a list box, and "+3" is read as 3. A list box does not fall back on
    // its first option as a drop-down does.
    QTest::newRow("a list box nothing selected nothing")
        << QByteArray("<select size=\"+3\"><option>1<option>2</select>") << QString();
}

void tst_HtmlTable::readsAFormFieldAsItShows()
{
    QFETCH(QByteArray, cell);
    QFETCH(QString, text);
    // The second cell shows that the field ends with its own cell and neither swallows the next
    // nor moves it.
    QCOMPARE(readRows(oneRow("<td>" + cell + "</td><td>z</td>")), (Rows{{text, "z"}}));
}

void tst_HtmlTable::readsSpansAsBrowsersParseThem_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("a plus sign and leading whitespace")
        << oneRow("<td colspan=\"+2\">1</td><td colspan=\" \t\n+2\">2</td><td>3</td>")
        << Rows{{"1", "", "2", "", "3"}};
    // "2.9", "2e3" and "02" are all read as 2: reading stops at the point and at the e, and a
    // leading zero changes nothing.
    QTest::newRow("digits up to the first other character")
        << oneRow(R"(<td colspan="2.9">1</td><td colspan="2e3">2</td><td colspan="02">3</td>)")
        << Rows{{"1", "", "2", "", "3", ""}};
    // A sign must be directly followed by a digit, and a no-break space is not whitespace to this
    // rule, so the last one is no number. A column span of -0 is 0, which counts as one column as
    // well.
    QTest::newRow("no number is one column")
        << oneRow("<td colspan=\"-2\">1</td><td colspan=\"+ 2\">2</td><td colspan=\"\">3</td><td colspan=\"x2\">4</td>"
                  "<td colspan=\"+-2\">5</td><td colspan=\"-0\">6</td><td colspan=\"\xC2\xA0" "2\">7</td>")
        << Rows{{"1", "2", "3", "4", "5", "6", "7"}};
    QTest::newRow("a row span with a plus sign")
        << QByteArray("<table><tr><td rowspan=\"+2\">a</td><td>1</td></tr><tr><td>2</td></tr></table>")
        << Rows{{"a", "1"}, {"", "2"}};
    // For rows 0 has a meaning of its own, to the end of the group, so "-0" has to be read as 0
    // and not turned down as negative.
    QTest::newRow("a row span of minus 0 is 0")
        << QByteArray("<table><tr><td rowspan=\"-0\">a</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr>"
                      "</table>")
        << Rows{{"a", "1"}, {"", "2"}, {"", "3"}};
    // The a covers its own row alone, so the 2 lands in column 0 and its row is filled up with an
    // empty cell.
    QTest::newRow("a negative row span is one row")
        << QByteArray("<table><tr><td rowspan=\"-2\">a</td><td>1</td></tr><tr><td>2</td></tr></table>")
        << Rows{{"a", "1"}, {"2", ""}};
}

void tst_HtmlTable::readsSpansAsBrowsersParseThem()
{
    QFETCH(QByteArray, html);
    QFETCH(Rows, rows);
    QCOMPARE(readRows(html), rows);
}

// A browser makes a span of 5000 columns 1000 wide: so does a grid that could take more.
void tst_HtmlTable::clampsAColumnSpanAsBrowsersDoNotToTheGrid()
{
    // Ten rows and 2000 columns are allowed. The span is cut to 1000, so the 2 lands at index 1000
    // and the table is 1001 wide; taken as 5000 it would not fit.
    const auto parsed = HtmlTable::read(oneRow("<td colspan=5000>1</td><td>2</td>"), 10, 2000);
    QVERIFY(parsed);
    QVERIFY(!parsed->tooLarge);
    QCOMPARE(parsed->block.columns, 1001);
    QCOMPARE(parsed->block.cells.text(1000, 0), QStringLiteral("2"));
    // The span is still 1000 wide for a grid of 500: it is reported as too large and not cut once
    // more to fit.
    const auto tooWide = HtmlTable::read(oneRow("<td colspan=5000>1</td>"), 10, 500);
    QVERIFY(tooWide);
    QVERIFY(tooWide->tooLarge);
}

void tst_HtmlTable::trimsEverySpaceAPageShowsAsNothingAtACellsEnds_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("text");

    QTest::newRow("no-break spaces") << QByteArray("&nbsp;5&nbsp;") << QStringLiteral("5");
    // One space is written as a numeric reference and the other as its three UTF-8 bytes; both are
    // U+202F once parsed.
    QTest::newRow("narrow no-break spaces") << QByteArray("&#8239;5\xE2\x80\xAF") << QStringLiteral("5");
    // Line breaks and spaces alternate at both ends, so trimming has to go on through any mix of
    // them and not stop after one pass for each kind.
    QTest::newRow("all kinds mixed")
        << QByteArray("\t&nbsp; \n&#8239;<br>&#160;-5 &#x202F;\r\n&nbsp;<br>") << QStringLiteral("-5");
    QTest::newRow("nothing but spaces") << QByteArray("&nbsp;&#8239; &nbsp;") << QString();
    // Trimming stops at the first character that shows: group spaces inside a number are kept,
    // since they are part of how it is displayed.
    QTest::newRow("inside kept") << QByteArray(" 1&#8239;234&nbsp;567 ") << QStringLiteral("1\u202F234\u00A0567");
    QTest::newRow("in a field's value") << QByteArray("<input value=\"&nbsp;7&#8239;\">") << QStringLiteral("7");
}

void tst_HtmlTable::trimsEverySpaceAPageShowsAsNothingAtACellsEnds()
{
    QFETCH(QByteArray, cell);
    QFETCH(QString, text);
    QCOMPARE(readRows(oneRow("<td>" + cell + "</td>")), (Rows{{text}}));
}

void tst_HtmlTable::refusesATableLargerThanTheLimitsAtOnce_data()
{
    QTest::addColumn<QByteArray>("html");

    // One row more than the 1000 allowed; the next sample does the same with columns.
    QTest::newRow("too many rows") << QByteArray("<table>") + QByteArray("<tr><td>1</td></tr>").repeated(1001);
    QTest::newRow("too many columns") << QByteArray("<table><tr>") + QByteArray("<td>1</td>").repeated(1001);
    // Each would take seconds and hundreds of megabytes if its span were laid out.
    QTest::newRow("a span past the columns")
        << QByteArray("<table>") + QByteArray("<tr><td>0</td><td colspan=20000>1</td></tr>").repeated(200);
    // The first row fills 999 + 1 columns and fits. In the second, column 999 is the first one
    // free, so a span of 999 from there needs 1998 columns, and the read can stop. Laid out in
    // full, the spans would cover about a billion places.
    QTest::newRow("spans over spans")
        << QByteArray("<table>") + QByteArray("<tr><td rowspan=1000 colspan=999>1</td><td>2</td></tr>").repeated(1000);
}

void tst_HtmlTable::refusesATableLargerThanTheLimitsAtOnce()
{
    QFETCH(QByteArray, html);
    const auto parsed = HtmlTable::read(html, 1000, 1000);
    QVERIFY(parsed);
    QVERIFY(parsed->tooLarge);
    // A table that is too large hands back no cells, not even those that would have fitted.
    QCOMPARE(parsed->block.columns, 0);
}

// Tables nested ten thousand deep: a parser without a limit takes seconds and gigabytes.
void tst_HtmlTable::refusesNestingTooDeepToRead()
{
    const QByteArray html = QByteArray("<table><tr><td>").repeated(10000) + "x";
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(html, 1000, 1000));
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::shown(QByteArray("<div>").repeated(100000)));
    // Ordinary depth must still be read: 150 wrappers around the table are accepted, so the limit
    // lies above that.
    QVERIFY(HtmlTable::read(QByteArray("<div>").repeated(150) + "<table><tr><td>1</td></tr></table>", 1000, 1000));
}

// The parser would end the page there: a table cut short, without a word.
void tst_HtmlTable::refusesANulRatherThanReadLess()
{
    // The length is given because the literal has a NUL after its first row: 26 bytes, the NUL and
    // 27 more make 54. Without it the array would end at the NUL and the test would lose its
    // point.
    const QByteArray html("<table><tr><td>1</td></tr>\0<tr><td>2</td></tr></table>", 54);
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(html, 1000, 1000));
}

// The parser compares each attribute of a tag with those before it: 80,000
// took it 12 s. A thousand and the words of a quoted value are read.
void tst_HtmlTable::refusesATagOfMoreAttributesThanAPageHas()
{
    // Writes a td with the wanted number of attributes. The %1 gives each a name of its own, a0,
    // a1 and so on, and spelled also decides whether a value follows.
    const auto tagOf = [](int attributes, const QString &spelled) {
        QByteArray tag = "<td";
        for (int attribute = 0; attribute < attributes; ++attribute)
            tag += spelled.arg(attribute).toUtf8();
        return oneRow(tag + ">1</td>");
    };
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(tagOf(80000, QStringLiteral(" a%1")), 1000, 1000));
    // Spaces around the equals sign must not hide an attribute from the count. 2000 are refused
    // and 1000 are read, so the limit lies between the two.
    QVERIFY_THROWS_EXCEPTION(Exception, (void)HtmlTable::read(tagOf(2000, QStringLiteral(" a%1 = 1")), 1000, 1000));
    QCOMPARE(readRows(tagOf(1000, QStringLiteral(" a%1"))), Rows{{"1"}});
    // Five thousand words in one quoted value are one attribute. Counting by spaces would refuse
    // this cell, so quotes of both kinds have to be followed.
    QCOMPARE(readRows(oneRow("<td title=\"" + QByteArray("a ").repeated(5000) + "\">1</td>")), Rows{{"1"}});
    QCOMPARE(readRows(oneRow("<td title='" + QByteArray("a ").repeated(5000) + "'>1</td>")), Rows{{"1"}});
}

void tst_HtmlTable::pageWithoutATableHasNone()
{
    // Having no table is an ordinary answer, an empty result and no exception, and a caller can
    // then ask shown for the text.
    QVERIFY(!HtmlTable::read("<p><b>42</b></p>", 1000, 1000));
    QCOMPARE(HtmlTable::shown("<p><b>42</b></p><p>x &amp; y</p>"), QStringLiteral("42\nx & y"));
}

void tst_HtmlTable::pageShowsNeitherItsHeadNorWhatItHides()
{
    // The title, the style, the hidden paragraph, the closed part of the details and the last div
    // all drop out. What is left is the y with its field's value on one line and the summary on
    // the next.
    QCOMPARE(HtmlTable::shown("<head><title>t</title><style>p{}</style></head><p hidden>x</p><p>y<input value=3></p>"
                              "<details><summary>s</summary>z</details><div style=\"display:none\">w</div>"),
             QStringLiteral("y 3\ns"));
}

QTEST_GUILESS_MAIN(tst_HtmlTable)
#include "tst_htmltable.moc"
