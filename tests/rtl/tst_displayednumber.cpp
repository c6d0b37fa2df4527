/*
 * Checks how a text shown to a user is read back as an integer, a decimal or no number. Sample
 * texts go through DisplayedNumber::read, and the reading is compared by its kind, its canonical
 * spelling and its optional 32-bit value. The last is a promise of its own: a text can be an
 * integer and still have no value to store. The other test hands a block of cells to
 * convertIntegers and looks at what turned into a number and what stayed text.
 */
#include "rtl/DisplayedNumber.h"

#include <QTest>

#include <algorithm>
#include <optional>

Q_DECLARE_METATYPE(DisplayedNumber::Kind)

class tst_DisplayedNumber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsNumbersAsTheyAreDisplayed_data();
    void readsNumbersAsTheyAreDisplayed();
    void keepsOnlyIntegersAsNumbers();
};

void tst_DisplayedNumber::readsNumbersAsTheyAreDisplayed_data()
{
    using Kind = DisplayedNumber::Kind;
    using Value = std::optional<std::int32_t>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<Value>("integer"); // nothing: the cell keeps the text as shown

    QTest::newRow("plain") << QStringLiteral("-17") << Kind::Integer << "-17" << Value(-17);
    QTest::newRow("minus sign") << QStringLiteral("\u22125") << Kind::Integer << "-5" << Value(-5);
    QTest::newRow("figure dash") << QStringLiteral("\u20127") << Kind::Integer << "-7" << Value(-7);
    QTest::newRow("en dash") << QStringLiteral("\u201342") << Kind::Integer << "-42" << Value(-42);
    QTest::newRow("small hyphen-minus") << QStringLiteral("\uFE631") << Kind::Integer << "-1" << Value(-1);
    QTest::newRow("fullwidth hyphen-minus") << QStringLiteral("\uFF0D1") << Kind::Integer << "-1" << Value(-1);
    QTest::newRow("no-break space groups") << QStringLiteral("1\u00A0234") << Kind::Integer << "1234" << Value(1234);
    // With its minus this is the lowest 32-bit value and is still kept. The same digits without a
    // minus are one past the highest, 2147483647, so the sample "past 32 bits" has no value.
    QTest::newRow("narrow no-break space groups")
        << QStringLiteral("\u22122\u202F147\u202F483\u202F648") << Kind::Integer << "-2147483648" << Value(INT32_MIN);
    QTest::newRow("group spaces of two widths")
        << QStringLiteral("2\u202F000\u00A0000") << Kind::Integer << "2000000" << Value(2000000);
    QTest::newRow("thin space groups") << QStringLiteral("12\u2009000") << Kind::Integer << "12000" << Value(12000);
    // Integers, but not written the one way a cell keeps a number.
    QTest::newRow("plus sign") << QStringLiteral("+7") << Kind::Integer << "7" << Value();
    // The sign survives in the canonical "-0", which an int cannot give back, so the cell keeps
    // its text.
    QTest::newRow("minus zero") << QStringLiteral("\u22120") << Kind::Integer << "-0" << Value();
    QTest::newRow("leading zero") << QStringLiteral("0\u00A0123") << Kind::Integer << "0123" << Value();
    QTest::newRow("past 32 bits") << QStringLiteral("2\u00A0147\u00A0483\u00A0648") << Kind::Integer << "2147483648"
                                  << Value();
    // Two commas cannot both be decimal, so they are taken as grouping. With a single comma, as in
    // "1,000" further down, three digits after it are read as a fraction.
    QTest::newRow("comma groups") << QStringLiteral("12,345,678") << Kind::Integer << "12345678" << Value();
    // Fractions are never integers, however they are written.
    QTest::newRow("decimal comma") << QStringLiteral("1,5") << Kind::Decimal << "1.5" << Value();
    QTest::newRow("decimal point") << QStringLiteral("2.5") << Kind::Decimal << "2.5" << Value();
    QTest::newRow("one comma and three digits") << QStringLiteral("1,000") << Kind::Decimal << "1.000" << Value();
    QTest::newRow("grouped with a decimal comma")
        << QStringLiteral("\u22121\u00A0234,50") << Kind::Decimal << "-1234.50" << Value();
    QTest::newRow("comma groups and a point") << QStringLiteral("1,234.5") << Kind::Decimal << "1234.5" << Value();
    QTest::newRow("exponent") << QStringLiteral("-2.5e-01") << Kind::Decimal << "-2.5e-01" << Value();
    // The exponent makes this a decimal although its value is whole, and the canonical spelling
    // turns E into e.
    QTest::newRow("an integer with an exponent") << QStringLiteral("1E3") << Kind::Decimal << "1e3" << Value();
    // No numbers.
    for (const char16_t *text : {u"", u"-", u"1\u00A023", u"1234\u00A0567", u"1\u00A0\u00A0234", u"1\u00A0",
                                 u"1 234", u"1\u22122", u"1.234,5", u"1,234,5", u"1\u00A0234,567,8", u",5", u"1,",
                                 u"1e", u"12a", u"\u0661\u0662", u"1,5 2"})
        QTest::addRow("no number: %s", qPrintable(QString::fromUtf16(text)))
            << QString::fromUtf16(text) << Kind::None << "" << Value();
}

void tst_DisplayedNumber::readsNumbersAsTheyAreDisplayed()
{
    QFETCH(QString, text);
    QFETCH(DisplayedNumber::Kind, kind);
    QFETCH(QString, canonical);
    QFETCH(std::optional<std::int32_t>, integer);
    const DisplayedNumber::Reading reading = DisplayedNumber::read(text);
    QCOMPARE(reading.kind, kind);
    QCOMPARE(reading.canonical, canonical);
    QCOMPARE(reading.integer, integer);
    // read also takes a Latin-1 view. An ASCII sample is the same text in both forms, so both must
    // give the same canonical spelling.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // The view does not own its bytes, so this array has to outlive the call below.
        const QByteArray latin1 = text.toLatin1();
        QCOMPARE(DisplayedNumber::read(QLatin1StringView(latin1)).canonical, canonical);
    }
}

// Pasted or opened, a shown integer becomes the number and anything else stays as it came.
void tst_DisplayedNumber::keepsOnlyIntegersAsNumbers()
{
    CellBlock block{4, 1, {}};
    const QStringList texts{QStringLiteral("\u22125"), QStringLiteral("1,5"), QStringLiteral("007"), QString()};
    for (int column = 0; column < 4; ++column)
        block.cells.setText(column, 0, texts[column]);
    // The minus sign U+2212 in the first cell is what makes the tab-joined row count: the next row
    // also has "1,5" and "007", with Cyrillic letters besides, and does not.
    QVERIFY(DisplayedNumber::holdsDisplayedForms(texts.join(u'\t')));
    QVERIFY(!DisplayedNumber::holdsDisplayedForms(QStringLiteral("1,5\t007\tпять")));
    DisplayedNumber::convertIntegers(block);
    QCOMPARE(block.cells.plainNumber(0, 0), std::optional<std::int32_t>(-5));
    QCOMPARE(block.cells.text(1, 0), QStringLiteral("1,5"));
    QCOMPARE(block.cells.text(2, 0), QStringLiteral("007"));
    // A null string set as text leaves its cell empty, and the conversion must not put a zero
    // there.
    QVERIFY(block.cells.isEmpty(3, 0));
}

QTEST_GUILESS_MAIN(tst_DisplayedNumber)
#include "tst_displayednumber.moc"
