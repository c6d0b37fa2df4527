#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

// How the benchmark measures: the bare loop every click is compared with,
// times, resident sizes, and the report of targets met.
namespace bench {

using Clock = std::chrono::steady_clock;

constexpr int Large = 1000;
constexpr int Medium = 100;

// The reference: 2 x columns x rows digits in the fill's order into two
// vectors, and their sums into a third. No Qt, no text, and the vectors made
// beforehand, as the grids' own storage is, so that only the work is timed.
class BareLoop
{
public:
    explicit BareLoop(int size)
        : first_(cells(size))
        , second_(cells(size))
        , sum_(cells(size))
    {
    }

    int run(unsigned seed)
    {
        std::mt19937 engine(seed);
        std::uniform_int_distribution<int> digit(0, 9);
        for (std::size_t cell = 0; cell < sum_.size(); ++cell) {
            first_[cell] = digit(engine);
            second_[cell] = digit(engine);
            sum_[cell] = first_[cell] + second_[cell];
        }
        return sum_[sum_.size() / 2]; // keeps the loop from being optimised away
    }

private:
    static std::size_t cells(int size) { return static_cast<std::size_t>(size) * static_cast<std::size_t>(size); }

    std::vector<int> first_;
    std::vector<int> second_;
    std::vector<int> sum_;
};

double millisecondsOf(const std::function<void()> &work);

// The reference for a reader of XML: libxml2's streaming reader over the
// bytes in memory, every node visited and nothing done with it. The nodes.
long bareXmlRead(const QByteArray &xml);
double median(std::vector<double> values);
// A field of /proc/self/status, such as "VmRSS:", in kB.
long statusKilobytes(const char *field);
// Program CPU time, all threads, in milliseconds.
double cpuMilliseconds();
// Starts the peak resident size (VmHWM) afresh.
void resetPeak();

// Each target as it is met or missed, printed and kept for the JSON.
class Report
{
public:
    void target(const QString &what, double value, double limit, const char *unit)
    {
        const bool met = value <= limit;
        allMet_ = allMet_ && met;
        std::printf("  %-58s %8.2f %-3s (at most %.2f)  %s\n", qPrintable(what), value, unit, limit,
                    met ? "met" : "MISSED");
        targets_.append(QJsonObject{{"target", what}, {"value", value}, {"limit", limit}, {"met", met}});
    }

    void kept(bool kept)
    {
        allMet_ = allMet_ && kept;
        std::printf("  %-58s %s\n", "hidden texts kept through shrink and grow", kept ? "met" : "MISSED");
        targets_.append(QJsonObject{{"target", "hidden texts kept"}, {"met", kept}});
    }

    [[nodiscard]] bool allMet() const { return allMet_; }
    [[nodiscard]] QJsonArray targets() const { return targets_; }

private:
    bool allMet_ = true;
    QJsonArray targets_;
};

} // namespace bench
