// Times the window's "Расчет" against the bare loop that is the job's physical
// limit, in the same run, and reports ratios, which stay meaningful on a busy
// machine where absolute times do not. See the README's performance section.
//
//   bench_form1 [--json FILE]
//
// It runs on whatever platform Qt is given; scripts/bench.sh runs it offscreen
// and in a real window with the accessibility bridge on. The memory and
// start-up figures come from fresh copies of this program (internal modes
// --memory, --history, --startup and --startup-reference).

#include "app/Unit1.h"
#include "vcl/TApplication.h"
#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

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

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    const auto line = std::find_if(lines.begin(), lines.end(), [field](const QByteArray &l) { return l.startsWith(field); });
    if (line == lines.end())
        return -1;
    return line->mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').first().toLong();
}

// Works the real window as a user does: counts, boxes, a click on "Расчет",
// and whatever the event loop has to do until the grids are painted.
class Window
{
public:
    Window()
    {
        form_.show();
        QApplication::setActiveWindow(&form_);
        if (!QTest::qWaitForWindowExposed(&form_))
            qFatal("the window did not appear");
    }

    void setCounts(int columns, int rows)
    {
        control<TEdit>("Edit1")->setText(QString::number(columns));
        control<TEdit>("Edit2")->setText(QString::number(rows));
    }

    void tick(bool randomFill, bool manualEntry)
    {
        control<TCheckBox>("CheckBox1")->setChecked(randomFill);
        control<TCheckBox>("CheckBox2")->setChecked(manualEntry);
    }

    void click()
    {
        QTest::mouseClick(control<TButton>("Button1"), Qt::LeftButton);
        QCoreApplication::processEvents();
        form_.repaint();
    }

    [[nodiscard]] TStringGrid *grid(int number)
    {
        return control<TStringGrid>(QByteArray("StringGrid" + QByteArray::number(number)).constData());
    }

    // As the grid's menu does it, on the first grid.
    void command(const QString &text)
    {
        const QList<QAction *> actions = grid(1)->actions();
        const auto action = std::find_if(actions.begin(), actions.end(),
                                         [&text](const QAction *a) { return a->text() == text; });
        if (action == actions.end())
            qFatal("no command %s", qPrintable(text));
        (*action)->trigger();
        QCoreApplication::processEvents();
    }

private:
    template <class Widget>
    Widget *control(const char *name)
    {
        auto *widget = form_.findChild<Widget *>(QLatin1String(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }

    TForm1 form_;
};

struct Timing
{
    int size = 0;
    double bare = 0;
    double fill = 0;
    double sum = 0;
};

// Bare loop, fill and sum, interleaved so that a slow moment on the machine
// hits all three alike; the median of each.
Timing timeClicks(Window &window, int size, int repetitions)
{
    std::vector<double> bare;
    std::vector<double> fill;
    std::vector<double> sum;
    BareLoop bareLoop(size);
    int checksum = 0;
    window.setCounts(size, size);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        bare.push_back(millisecondsOf([&] { checksum += bareLoop.run(static_cast<unsigned>(repetition)); }));
        window.tick(true, false);
        fill.push_back(millisecondsOf([&] { window.click(); }));
        window.tick(false, true);
        sum.push_back(millisecondsOf([&] { window.click(); }));
    }
    // A wrong result would make every figure meaningless.
    const int last = size - 1;
    if (checksum < 0 || window.grid(3)->Cells(last, last).toInt()
        != window.grid(1)->Cells(last, last).toInt() + window.grid(2)->Cells(last, last).toInt())
        qFatal("the sums are wrong at %d x %d", size, size);
    return {size, median(bare), median(fill), median(sum)};
}

struct Resizing
{
    double shrink = 0;
    double grow = 0;
    bool kept = false;
};

// A full large grid made 5 x 5 and large again, nothing filled.
Resizing timeResizing(Window &window)
{
    const QString corner = window.grid(1)->Cells(Large - 1, Large - 1);
    window.tick(false, false);
    window.setCounts(5, 5);
    Resizing result;
    result.shrink = millisecondsOf([&] { window.click(); });
    window.setCounts(Large, Large);
    result.grow = millisecondsOf([&] { window.click(); });
    result.kept = !corner.isEmpty() && window.grid(1)->Cells(Large - 1, Large - 1) == corner;
    return result;
}

// In a fresh process: resident size with the window up, then the peak after a
// large fill and sum.
int memoryProbe()
{
    Window window;
    QCoreApplication::processEvents();
    const long start = statusKilobytes("VmRSS:");
    window.setCounts(Large, Large);
    window.tick(true, false);
    window.click();
    window.tick(false, true);
    window.click();
    std::printf("%ld %ld\n", start, statusKilobytes("VmHWM:"));
    return 0;
}

// In a fresh process: resident size with the window up, then after six full
// 1000 x 1000 pastes into the first grid and a Delete of all of it, with every
// step still in the history.
int historyProbe()
{
    Window window;
    QCoreApplication::processEvents();
    const long start = statusKilobytes("VmRSS:");
    TStringGrid *grid = window.grid(1);
    for (int paste = 1; paste <= 6; ++paste) {
        QString line;
        for (int column = 0; column < Large; ++column)
            line += QString::number(paste * 100000 + column) + (column + 1 < Large ? u'\t' : u'\n');
        QGuiApplication::clipboard()->setText(line.repeated(Large));
        grid->setCurrentIndex(grid->model()->index(0, 0));
        window.command(QStringLiteral("Вставить"));
    }
    grid->selectAll();
    window.command(QStringLiteral("Удалить"));
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    if (!grid->Cells(Large - 1, Large - 1).isEmpty() || grid->ColCount() != Large)
        qFatal("the pastes or the delete did not happen");
    std::printf("%ld %ld\n", start, statusKilobytes("VmRSS:"));
    return 0;
}

// In a fresh process: shows a window and says when it has been painted.
int startupProbe(bool reference)
{
    std::unique_ptr<QWidget> window;
    if (reference) {
        window = std::make_unique<QWidget>();
        window->resize(870, 640);
        new QLabel(QStringLiteral("Введите количество столбцов"), window.get());
    } else {
        window = std::make_unique<TForm1>();
    }
    window->show();
    // Qt paints a window as it is first exposed.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    std::printf("painted\n");
    std::fflush(stdout);
    return 0;
}

// Process start to "painted" in a fresh process.
double timeStartup(const QString &mode)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForReadyRead(10000))
        qFatal("start-up probe did not paint");
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished();
    return elapsed;
}

struct Startup
{
    double window = 0;
    double reference = 0;
};

// The window and the one-label reference in turns; the fastest start of each,
// as start-up is what is left when nothing else gets in the way.
Startup timeStartups()
{
    std::vector<double> window;
    std::vector<double> reference;
    for (int run = 0; run < 41; ++run) {
        window.push_back(timeStartup(QStringLiteral("--startup")));
        reference.push_back(timeStartup(QStringLiteral("--startup-reference")));
    }
    return {*std::min_element(window.begin(), window.end()), *std::min_element(reference.begin(), reference.end())};
}

struct Memory
{
    double startMiB = 0;
    double growthMiB = 0;
};

Memory measureMemory(const QString &probe)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {probe});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("memory probe failed");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    const double start = figures.value(0).toDouble() / 1024;
    return {start, figures.value(1).toDouble() / 1024 - start};
}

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

int runBenchmark(const QString &jsonPath)
{
    std::vector<Timing> timings;
    Resizing resizing;
    {
        Window window;
        for (const auto &[size, repetitions] : {std::pair{10, 301}, std::pair{Medium, 41}, std::pair{Large, 7}})
            timings.push_back(timeClicks(window, size, repetitions));
        resizing = timeResizing(window);
    }
    const Memory memory = measureMemory(QStringLiteral("--memory"));
    const Memory history = measureMemory(QStringLiteral("--history"));
    const Startup startup = timeStartups();
    // Read afterwards: the bridge comes up once the accessibility bus has answered.
    const bool accessible = QAccessible::isActive();
    std::printf("Matrix-sum benchmark, platform %s, accessibility %s\n",
                qPrintable(QGuiApplication::platformName()), accessible ? "on" : "off");

    std::printf("\n%-11s %12s %12s %8s %12s %8s\n", "size", "bare loop", "fill click", "ratio", "sum click",
                "ratio");
    QJsonArray sizes;
    for (const Timing &t : timings) {
        std::printf("%4d x %-4d %9.3f ms %9.3f ms %7.2fx %9.3f ms %7.2fx\n", t.size, t.size, t.bare, t.fill,
                    t.fill / t.bare, t.sum, t.sum / t.bare);
        sizes.append(QJsonObject{{"size", t.size},
                                 {"bare_loop_ms", t.bare},
                                 {"fill_ms", t.fill},
                                 {"sum_ms", t.sum},
                                 {"fill_ratio", t.fill / t.bare},
                                 {"sum_ratio", t.sum / t.bare}});
    }
    const Timing &medium = timings[1];
    const Timing &large = timings[2];
    std::printf("1000 x 1000 -> 5 x 5: %.3f ms, back: %.3f ms; start-up %.1f ms (reference %.1f ms); "
                "resident %.1f MiB at start, +%.1f MiB at peak\n",
                resizing.shrink, resizing.grow, startup.window, startup.reference, memory.startMiB, memory.growthMiB);
    std::printf("six 1000 x 1000 pastes and a Delete of all, every step undoable: resident +%.1f MiB over start\n\n"
                "Targets\n",
                history.growthMiB);

    Report report;
    report.target(QStringLiteral("fill 1000 x 1000 / bare loop"), large.fill / large.bare, 2, "x");
    report.target(QStringLiteral("sum 1000 x 1000 / bare loop"), large.sum / large.bare, 2, "x");
    report.target(QStringLiteral("three full 1000 x 1000 grids, peak over start"), memory.growthMiB, 24, "MiB");
    report.target(QStringLiteral("six full pastes and a Delete, resident over start (128 MB)"), history.growthMiB,
                  128e6 / (1 << 20), "MiB");
    report.target(QStringLiteral("fill 1000 x 1000 / fill 100 x 100"), large.fill / medium.fill, 130, "x");
    report.target(QStringLiteral("sum 1000 x 1000 / sum 100 x 100"), large.sum / medium.sum, 130, "x");
    report.target(QStringLiteral("shrink 1000 x 1000 to 5 x 5 / bare loop"), resizing.shrink / large.bare, 1, "x");
    report.target(QStringLiteral("grow 5 x 5 to 1000 x 1000 / bare loop"), resizing.grow / large.bare, 1, "x");
    report.kept(resizing.kept);
    report.target(QStringLiteral("start-up / a window with one label"), startup.window / startup.reference, 1.2, "x");
    std::printf("%s\n", report.allMet() ? "Every target met." : "Some target MISSED.");

    if (!jsonPath.isEmpty()) {
        QFile json(jsonPath);
        if (!json.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(jsonPath));
        json.write(QJsonDocument(QJsonObject{{"platform", QGuiApplication::platformName()},
                                             {"accessibility", accessible},
                                             {"sizes", sizes},
                                             {"shrink_ms", resizing.shrink},
                                             {"grow_ms", resizing.grow},
                                             {"startup_ms", startup.window},
                                             {"startup_reference_ms", startup.reference},
                                             {"resident_start_mib", memory.startMiB},
                                             {"peak_growth_mib", memory.growthMiB},
                                             {"history_growth_mib", history.growthMiB},
                                             {"targets", report.targets()},
                                             {"all_met", report.allMet()}})
                       .toJson());
    }
    return report.allMet() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The reference window is plain Qt, started as Qt starts any program.
    if (arguments.contains(QStringLiteral("--startup-reference"))) {
        QApplication qt(argc, argv);
        return startupProbe(true);
    }
    TApplication application(argc, argv);
    if (!application.Initialize())
        return EXIT_FAILURE;
    if (arguments.contains(QStringLiteral("--memory")))
        return memoryProbe();
    if (arguments.contains(QStringLiteral("--history")))
        return historyProbe();
    if (arguments.contains(QStringLiteral("--startup")))
        return startupProbe(false);
    const qsizetype json = arguments.indexOf(QStringLiteral("--json"));
    return runBenchmark(json >= 0 ? arguments.value(json + 1) : QString());
}
