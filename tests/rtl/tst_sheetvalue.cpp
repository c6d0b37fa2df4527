/*
 * Checks the exact text that SheetValue::landed gives for a number written with a point, a sign or
 * an exponent, and which inputs give no value. The _data slot fills a table of input, separator
 * and expected result, and Qt Test runs the slot of the same name once for each row. Results are
 * compared as whole strings, so a single lost or rounded digit fails its row.
 */
#include "rtl/SheetValue.h"

#include <QTest>

#include <optional>

class tst_SheetValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landsTheExactDecimal_data();
    void landsTheExactDecimal();
};

void tst_SheetValue::landsTheExactDecimal_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QChar>("decimalSeparator");
    // Optional, so that a refused input (no value) stays distinct from an empty text. QFETCH must
    // name the same type.
    QTest::addColumn<std::optional<QString>>("landed");

    const auto is = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };
    const std::optional<QString> none;
    QTest::newRow("a fraction with the locale's comma") << QByteArray("2.5") << QChar(u',') << is("2,5");
    QTest::newRow("a fraction with a point") << QByteArray("2.5") << QChar(u'.') << is("2.5");
    QTest::newRow("a negative integer") << QByteArray("-7") << QChar(u',') << is("-7");
    QTest::newRow("minus zero is zero") << QByteArray("-0") << QChar(u',') << is("0");
    QTest::newRow("minus zero written long") << QByteArray("-0.000") << QChar(u',') << is("0");
    QTest::newRow("an exponent written out") << QByteArray("1E+15") << QChar(u',') << is("1000000000000000");
    // Thirty digits are more than a 64-bit integer or a double can hold, so going through either
    // would change the text.
    QTest::newRow("past 64 bits, exactly") << QByteArray("123456789012345678901234567890") << QChar(u',')
                                           << is("123456789012345678901234567890");
    // The exponent moves the point five places left, past the only leading digit, so four zeros
    // are filled in: 1.5 becomes 0,000015.
    QTest::newRow("a small exponent") << QByteArray("1.5e-05") << QChar(u',') << is("0,000015");
    QTest::newRow("an exponent into the digits") << QByteArray("1.2345E2") << QChar(u',') << is("123,45");
    QTest::newRow("trailing zeros dropped") << QByteArray("12.340") << QChar(u',') << is("12,34");
    QTest::newRow("leading zeros dropped") << QByteArray("007.50") << QChar(u',') << is("7,5");
    QTest::newRow("a double's own digits kept") << QByteArray("0.30000000000000004") << QChar(u',')
                                                << is("0,30000000000000004");
    QTest::newRow("a point with nothing before it") << QByteArray(".5") << QChar(u',') << is("0,5");
    QTest::newRow("a plus sign") << QByteArray("+3") << QChar(u',') << is("3");
    // The longest result expected: a 1 and 399 zeros make 400 digits, while 1E400 in the next row
    // needs 401 and gives no value.
    QTest::newRow("400 digits written out") << QByteArray("1E399") << QChar(u'.') << is(("1" + QByteArray(399, '0')).constData());
    QTest::newRow("401 digits") << QByteArray("1E400") << QChar(u',') << none;
    QTest::newRow("an exponent past 400") << QByteArray("1E401") << QChar(u',') << none;
    QTest::newRow("a negative exponent past 400") << QByteArray("1E-401") << QChar(u',') << none;
    // This exponent has twenty digits and overflows even an unsigned 64-bit integer; it must be
    // refused, not wrapped round to a small one.
    QTest::newRow("an exponent too long to count") << QByteArray("1E99999999999999999999") << QChar(u',') << none;
    QTest::newRow("junk") << QByteArray("abc") << QChar(u',') << none;
    QTest::newRow("nothing") << QByteArray() << QChar(u',') << none;
    QTest::newRow("a sign alone") << QByteArray("-") << QChar(u',') << none;
    QTest::newRow("a point alone") << QByteArray(".") << QChar(u',') << none;
    QTest::newRow("an exponent without digits") << QByteArray("1E") << QChar(u',') << none;
    // The separator applies to the result only: a comma in the input is refused even where the
    // result would use one.
    QTest::newRow("a comma already") << QByteArray("2,5") << QChar(u',') << none;
    QTest::newRow("a space after") << QByteArray("5 ") << QChar(u',') << none;
    QTest::newRow("infinity") << QByteArray("inf") << QChar(u',') << none;
}

void tst_SheetValue::landsTheExactDecimal()
{
    QFETCH(QByteArray, value);
    QFETCH(QChar, decimalSeparator);
    QFETCH(std::optional<QString>, landed);

    QCOMPARE(SheetValue::landed(value, decimalSeparator), landed);
}

QTEST_GUILESS_MAIN(tst_SheetValue)
#include "tst_sheetvalue.moc"
