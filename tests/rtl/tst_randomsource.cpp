/*
 * Checks a clock-seeded source of bounded random numbers through both its ways of drawing: one
 * value per call, or a whole vector filled in one call. The draw helper turns either way into the
 * same kind of vector, so the range and spread tests run the same checks over both. A test makes
 * its own source and calls Randomize on it before the first draw.
 */
#include "rtl/RandomSource.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>
#include <vector>

class tst_RandomSource : public QObject
{
    Q_OBJECT

private slots:
    void drawsStayBelowTheBound_data();
    void drawsStayBelowTheBound();
    void digitsAreEvenlySpread_data();
    void digitsAreEvenlySpread();
    void reseedingRightAwayStartsAnotherSequence();
    void refusesNonPositiveBound();
};

namespace {

// Draws one by one, or all at once as a fill takes them.
std::vector<std::int32_t> draw(RandomSource &random, int count, int bound, bool atOnce)
{
    std::vector<std::int32_t> draws(static_cast<std::size_t>(count));
    if (atOnce)
        random.Random(draws, bound);
    else
        std::generate(draws.begin(), draws.end(), [&] { return random.Random(bound); });
    return draws;
}

} // namespace

void tst_RandomSource::drawsStayBelowTheBound_data()
{
    QTest::addColumn<int>("bound");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("seven") << 7 << false;
    QTest::newRow("ten") << 10 << false;
    QTest::newRow("one, at once") << 1 << true;
    QTest::newRow("ten, at once") << 10 << true;
}

void tst_RandomSource::drawsStayBelowTheBound()
{
    QFETCH(int, bound);
    QFETCH(bool, atOnce);
    ClockSeededRandom random;
    random.Randomize();
    // With a bound of 1 the one value that passes is 0, so those rows pin the smallest range.
    for (const std::int32_t digit : draw(random, 10000, bound, atOnce))
        QVERIFY2(digit >= 0 && digit < bound, qPrintable(QString::number(digit)));
}

void tst_RandomSource::digitsAreEvenlySpread_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("one by one") << false;
    QTest::newRow("at once") << true;
}

// Chi-square over 100 000 digits. With 9 degrees of freedom a fair source
// exceeds 50 about once in ten million runs; a biased one (such as a
// modulo of a small range) exceeds it at once.
void tst_RandomSource::digitsAreEvenlySpread()
{
    QFETCH(bool, atOnce);
    constexpr int draws = 100000;
    ClockSeededRandom random;
    random.Randomize();
    std::array<int, 10> counts{};
    // at() throws on a digit outside 0 to 9 instead of counting past the array; a negative digit
    // turns into a huge index and throws too.
    for (const std::int32_t digit : draw(random, draws, 10, atOnce))
        ++counts.at(static_cast<std::size_t>(digit));
    // A fair source gives each digit about 10000 times; a digit that came 10300 times adds 300 *
    // 300 / 10000 = 9 to the sum.
    constexpr double expected = draws / 10.0;
    const double chiSquare = std::accumulate(counts.begin(), counts.end(), 0.0, [](double sum, int count) {
        return sum + (count - expected) * (count - expected) / expected;
    });
    QVERIFY2(chiSquare < 50, qPrintable(QString::number(chiSquare)));
}

void tst_RandomSource::reseedingRightAwayStartsAnotherSequence()
{
    ClockSeededRandom random;
    auto sequence = [&random] {
        random.Randomize();
        QList<int> digits;
        // 32 digits allow 10^32 sequences, so a chance repeat among 100 reseeds is practically
        // ruled out and a match points to a repeated seed.
        for (int i = 0; i < 32; ++i)
            digits << random.Random(10);
        return digits;
    };
    QList<QList<int>> seen;
    for (int i = 0; i < 100; ++i) {
        const QList<int> digits = sequence();
        QVERIFY2(!seen.contains(digits), "two reseeds gave the same digits");
        seen << digits;
    }
}

void tst_RandomSource::refusesNonPositiveBound()
{
    ClockSeededRandom random;
    random.Randomize();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)random.Random(0));
    std::array<std::int32_t, 2> draws{};
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, random.Random(draws, -1));
}

QTEST_GUILESS_MAIN(tst_RandomSource)
#include "tst_randomsource.moc"
