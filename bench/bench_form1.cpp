// Times the window's "Расчет" against the bare loop that is the job's physical
// limit, in the same run, and reports ratios, which stay meaningful on a busy
// machine where absolute times do not. See docs/performance.md.
//
//   bench_form1 [--json FILE]
//
// It runs on whatever platform Qt is given; scripts/bench.sh runs it offscreen
// and in a real window with the accessibility bridge on. The memory and
// start-up figures come from fresh copies of this program (internal modes
// --memory, --history, --paste, --one-value, --fills, --budget, --startup and
// --startup-reference). In a real window a stand-in for a screen reader
// listens to the accessibility bridge, and pasted text comes from xclip.

#include "bench/CalcPackage.h"
#include "bench/GnumericRead.h"
#include "bench/Measure.h"
#include "bench/Memory.h"
#include "bench/Speed.h"
#include "bench/Startup.h"
#include "bench/Window.h"
#include "vcl/TApplication.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

using namespace bench;

namespace {

// Where the window has a real display and a screen reader could listen: a
// listener registered for every event, as a screen reader's is.
class ScreenReaderStandIn
{
public:
    // Starts the helper only on the xcb platform. On any other platform the constructor returns at
    // once, no process runs, and listening_ stays false, which is also what the destructor goes
    // by.
    ScreenReaderStandIn()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        // The helper is looked for beside the running executable, so the benchmark can be started
        // from any working directory but the two programs must stay in one directory.
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/screen_reader_stand_in"), QStringList());
        // The helper prints its first bytes only after all its registrations have succeeded, so
        // readable output means the listener is in place. If the helper exits early or stays
        // silent for ten seconds, the run is aborted, since figures taken without the listener
        // would not be comparable.
        if (!process_.waitForReadyRead(10000))
            qFatal("the screen reader's stand-in did not start");
        listening_ = true;
    }
    // Ends the helper if the constructor started one; with listening_ false there is nothing to
    // stop.
    ~ScreenReaderStandIn()
    {
        if (!listening_)
            return;
        // The helper turns SIGTERM into a quit of its event loop, so it releases its listener and
        // returns normally. The wait of up to five seconds gives it time to do so before QProcess
        // is destroyed, which would kill a process still running.
        process_.terminate();
        process_.waitForFinished(5000);
    }
    ScreenReaderStandIn(const ScreenReaderStandIn &) = delete;
    ScreenReaderStandIn &operator=(const ScreenReaderStandIn &) = delete;

    [[nodiscard]] bool listening() const { return listening_; }

private:
    QProcess process_;
    // Set only once the helper has reported in, so it means that events are being listened for,
    // not just that a start was tried.
    bool listening_ = false;
};

// Measures everything first, then prints the tables, checks the targets and writes the JSON if a
// path was given. The result is the process's exit status: 0 when the report says all targets are
// met, 1 otherwise, so a script can act on it.
int runBenchmark(const QString &jsonPath)
{
    // Declared before the window so that the listener is registered when the window appears. Being
    // destroyed last, it also stays registered through the start-up runs further down.
    const ScreenReaderStandIn screenReader;
    std::vector<Timing> timings;
    Resizing resizing;
    std::vector<Transfer> transfers;
    double pasteOverAddend = 0;
    {
        // The inner scope destroys this window before the memory and start-up measurements begin,
        // so it is not open beside the windows those runs show.
        Window window;
        // Repetitions fall as the grid grows, to bound the total time: 301 runs of 10 x 10 touch
        // 30,100 cells, while 7 runs of 1000 x 1000 touch 7,000,000. The counts are odd, so a
        // median has a middle sample. The order of the sizes matters, as the results are later
        // picked by index.
        for (const auto &[size, repetitions] : {std::pair{10, 301}, std::pair{Medium, 41}, std::pair{Large, 7}})
            timings.push_back(timeClicks(window, size, repetitions));
        resizing = timeResizing(window);
        // The large size must stay last, because the targets take their transfer figures from the
        // end of this vector.
        for (const auto &[size, repetitions] : {std::pair{Medium, 21}, std::pair{Large, 5}})
            transfers.push_back(timeTransfers(window, size, repetitions));
        pasteOverAddend = timePasteOverAnAddend(window, 5);
    }
    const PackageRead calcPackage = timeCalcPackage(5);
    const Memory memory = measureMemory(QStringLiteral("--memory"));
    const Memory history = measureMemory(QStringLiteral("--history"));
    const Memory paste = measureMemory(QStringLiteral("--paste"));
    const Memory oneValue = measureMemory(QStringLiteral("--one-value"));
    const Fills fills = measureFills();
    const Budget budget = measureBudget();
    const Startup startup = timeStartups();
    const GnumericRead gnumeric = timeGnumericRead(Large, 5);
    // Read afterwards: the bridge comes up once the accessibility bus has answered.
    const bool accessible = QAccessible::isActive();
    std::printf("Matrix-sum benchmark, platform %s, accessibility %s%s; pasted text %s\n",
                qPrintable(QGuiApplication::platformName()), accessible ? "on" : "off",
                screenReader.listening() ? ", a listener registered for every event" : "",
                clipboardOfAnotherProgram() ? "owned by xclip" : "put on the clipboard by this program");

    // The column widths match the rows below: "%4d x %-4d" fills 4 + 3 + 4 = 11 characters, "%9.3f
    // ms" fills 12 and "%7.2fx" fills 8. Changing one format means changing the other.
    std::printf("\n%-11s %12s %12s %8s %12s %8s\n", "size", "bare loop", "fill click", "ratio", "sum click",
                "ratio");
    // Filled in the same loop that prints the table, so both come from the same Timing values.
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
    // Indexes follow the size list given to timeClicks above: 0 is 10 x 10, 1 is Medium, 2 is
    // Large. A size inserted there shifts these, and the targets would silently compare other
    // grids.
    const Timing &medium = timings[1];
    const Timing &large = timings[2];
    std::printf("1000 x 1000 -> 5 x 5: %.3f ms, back: %.3f ms; start-up %.1f ms (reference %.1f ms); "
                "resident %.1f MiB at start, +%.1f MiB at peak\n",
                resizing.shrink, resizing.grow, startup.window, startup.reference, memory.startMiB, memory.growthMiB);
    std::printf("six 1000 x 1000 pastes and a Delete of all, every step undoable: resident +%.1f MiB over start\n",
                history.growthMiB);
    std::printf("one 1000 x 1000 paste into the 5 x 5 window: peak +%.1f MiB\n", paste.growthMiB);
    std::printf("one 3,000-character value pasted over a 1000 x 1000 addend: %.1f ms, peak +%.1f MiB\n",
                oneValue.milliseconds, oneValue.growthMiB);
    std::printf("five 1000 x 1000 fills and five manual sums, every step undoable: resident +%.1f MiB over start; "
                "a fill's step %.2f bytes a changed cell\n",
                fills.growthMiB, fills.bytesPerCell);
    std::printf("history at its budget: a one-cell step %.3f ms of program CPU; at most %.3f of the budget after "
                "undo and redo\n",
                budget.stepMs, budget.mostOfBudget);

    // Copy stands before "paste on" here, unlike the order of the Transfer fields, and the row's
    // arguments follow this heading. The last, empty column only moves "(ms)" to the right of the
    // nine figures.
    std::printf("\n%-11s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s  (ms)\n", "in and out", "parse", "write",
                "paste", "undo", "redo", "copy", "paste on", "save", "open", "");
    QJsonArray transferSizes;
    for (const Transfer &t : transfers) {
        std::printf("%4d x %-4d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", t.size, t.size, t.parse,
                    t.write, t.pasteGrowing, t.undo, t.redo, t.copy, t.pasteOver, t.save, t.open);
        transferSizes.append(QJsonObject{{"size", t.size},
                                         {"parse_loop_ms", t.parse},
                                         {"write_loop_ms", t.write},
                                         {"paste_growing_ms", t.pasteGrowing},
                                         {"undo_ms", t.undo},
                                         {"redo_ms", t.redo},
                                         {"copy_ms", t.copy},
                                         {"paste_over_ms", t.pasteOver},
                                         {"save_ms", t.save},
                                         {"open_ms", t.open}});
    }
    std::printf("1000 x 1000 pasted over an addend of a full sum, every sum marked stale: %.2f ms\n",
                pasteOverAddend);
    std::printf("gnumeric's clipboard XML of 1000 x 1000 (%.0f MB): bare streaming read %.1f ms, read into a block "
                "%.1f ms\n", gnumeric.megabytes, gnumeric.bare, gnumeric.read);
    // Sizes here are in decimal megabytes, unlike the MiB of the memory figures. The casts keep
    // the fraction that an integer division would drop.
    std::printf("Calc's zipped copy of 1000 x 1000 (%.1f MB, content.xml %.1f MB): read %.1f ms, "
                "libxml2's bare streaming read of its content.xml %.1f ms\n",
                static_cast<double>(calcPackage.packageBytes) / 1e6, static_cast<double>(calcPackage.contentBytes) / 1e6,
                calcPackage.read, calcPackage.bare);
    std::printf("\nTargets\n");

    // Each target gets a label, the measured figure, its limit and the unit. Speed is mostly given
    // as a ratio to a loop timed in this run: with a bare loop of 2 ms, a fill of 3 ms is exactly
    // at the limit of 1.5.
    Report report;
    report.target(QStringLiteral("fill 1000 x 1000 / bare loop"), large.fill / large.bare, 1.5, "x");
    report.target(QStringLiteral("sum 1000 x 1000 / bare loop"), large.sum / large.bare, 1.5, "x");
    // The label's limit is in decimal megabytes while the measurement is in MiB, so it is
    // converted: 24e6 / 1,048,576 is about 22.9 MiB.
    report.target(QStringLiteral("five fills and five sums, resident over start (24 MB)"), fills.growthMiB,
                  24e6 / (1 << 20), "MiB");
    report.target(QStringLiteral("a fill's step, bytes a changed cell"), fills.bytesPerCell, 2, "B");
    report.target(QStringLiteral("one-cell step with the history at its budget, CPU"), budget.stepMs, 1, "ms");
    report.target(QStringLiteral("history after any undo or redo / its budget"), budget.mostOfBudget, 1, "x");
    // This limit is a plain 24 MiB, about 25.2 MB, and so is not the same as the converted 24 MB
    // above.
    report.target(QStringLiteral("three full 1000 x 1000 grids, peak over start"), memory.growthMiB, 24, "MiB");
    // 128 MB comes to about 122.1 MiB.
    report.target(QStringLiteral("six full pastes and a Delete, resident over start (128 MB)"), history.growthMiB,
                  128e6 / (1 << 20), "MiB");
    // Checks how the cost scales. The large grid has 100 times the cells of the medium one, so a
    // cost proportional to the cells gives a ratio of 100; the limit of 130 leaves 30 percent over
    // that.
    report.target(QStringLiteral("fill 1000 x 1000 / fill 100 x 100"), large.fill / medium.fill, 130, "x");
    report.target(QStringLiteral("sum 1000 x 1000 / sum 100 x 100"), large.sum / medium.sum, 130, "x");
    // A whole resize may take no longer than one bare loop over the large grid, in either
    // direction.
    report.target(QStringLiteral("shrink 1000 x 1000 to 5 x 5 / bare loop"), resizing.shrink / large.bare, 1, "x");
    report.target(QStringLiteral("grow 5 x 5 to 1000 x 1000 / bare loop"), resizing.grow / large.bare, 1, "x");
    report.kept(resizing.kept);
    // The last entry is the large size. Steps that bring cells in, and their undo and redo, are
    // held against the parse loop; save and copy are held against the write loop.
    const Transfer &in = transfers.back();
    report.target(QStringLiteral("paste 1000 x 1000 into 5 x 5 / parse loop"), in.pasteGrowing / in.parse, 4, "x");
    report.target(QStringLiteral("paste 1000 x 1000 over a full grid / parse loop"), in.pasteOver / in.parse, 4, "x");
    report.target(QStringLiteral("paste 1000 x 1000 over an addend, sums marked / parse loop"),
                  pasteOverAddend / in.parse, 4, "x");
    report.target(QStringLiteral("open a 1000 x 1000 CSV / parse loop"), in.open / in.parse, 4, "x");
    // "That paste" is the one that made the 5 x 5 grids grow, not the one over a full grid: undo
    // and redo are taken right after it.
    report.target(QStringLiteral("undo that paste / parse loop"), in.undo / in.parse, 3, "x");
    report.target(QStringLiteral("redo that paste / parse loop"), in.redo / in.parse, 3, "x");
    report.target(QStringLiteral("save 1000 x 1000 as CSV / write loop"), in.save / in.write, 3, "x");
    report.target(QStringLiteral("copy 1000 x 1000 / write loop"), in.copy / in.write, 3, "x");
    report.target(QStringLiteral("read Calc's 1000 x 1000 package / bare libxml2 read"),
                  calcPackage.read / calcPackage.bare, 3, "x");
    report.target(QStringLiteral("one 1000 x 1000 paste, peak over start (48 MB)"), paste.growthMiB, 48e6 / (1 << 20),
                  "MiB");
    // Uses the median of the paired ratios, which can differ from the ratio of the two medians
    // printed above. With pairs 100/50, 120/100 and 90/80 the medians are 100 and 80, a ratio of
    // 1.25, but the median of 2, 1.2 and 1.125 is 1.2.
    report.target(QStringLiteral("start-up, icon included / a window with one label"), startup.ratio, 1.15, "x");
    report.target(QStringLiteral("gnumeric's XML 1000 x 1000 / bare streaming read"), gnumeric.read / gnumeric.bare, 3,
                  "x");
    std::printf("%s\n", report.allMet() ? "Every target met." : "Some target MISSED.");

    // An empty path means no JSON was asked for. Otherwise a file already at that path is
    // replaced, and one that cannot be opened aborts the run.
    if (!jsonPath.isEmpty()) {
        QFile json(jsonPath);
        if (!json.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(jsonPath));
        // QJsonObject keeps its keys sorted, so the order written here is not the order in the
        // file; readers must go by key.
        json.write(QJsonDocument(QJsonObject{{"platform", QGuiApplication::platformName()},
                                             {"accessibility", accessible},
                                             {"sizes", sizes},
                                             {"shrink_ms", resizing.shrink},
                                             {"grow_ms", resizing.grow},
                                             {"startup_ms", startup.window},
                                             {"startup_reference_ms", startup.reference},
                                             {"startup_ratio", startup.ratio},
                                             {"resident_start_mib", memory.startMiB},
                                             {"peak_growth_mib", memory.growthMiB},
                                             {"history_growth_mib", history.growthMiB},
                                             {"paste_peak_growth_mib", paste.growthMiB},
                                             {"one_value_paste_ms", oneValue.milliseconds},
                                             {"one_value_peak_growth_mib", oneValue.growthMiB},
                                             {"fills_growth_mib", fills.growthMiB},
                                             {"fill_step_bytes_per_cell", fills.bytesPerCell},
                                             {"budget_step_cpu_ms", budget.stepMs},
                                             {"budget_most_after_travel", budget.mostOfBudget},
                                             {"screen_reader_listening", screenReader.listening()},
                                             {"clipboard_of_another_program", clipboardOfAnotherProgram()},
                                             {"in_and_out", transferSizes},
                                             {"paste_over_addend_ms", pasteOverAddend},
                                             {"gnumeric_bare_read_ms", gnumeric.bare},
                                             {"gnumeric_read_ms", gnumeric.read},
                                             {"calc_package_read_ms", calcPackage.read},
                                             {"calc_package_bare_read_ms", calcPackage.bare},
                                             {"targets", report.targets()},
                                             {"all_met", report.allMet()}})
                       .toJson());
    }
    return report.allMet() ? 0 : 1;
}

} // namespace

// Picks one mode and returns its exit status. The flags are tested in a fixed order and the first
// match wins, wherever it stands on the command line; with none of them the full benchmark runs.
int main(int argc, char *argv[])
{
    // Copied before an application object exists, both because the mode decides which kind to
    // create and because QApplication removes the options it recognises from argc and argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The reference window is plain Qt, started as Qt starts any program.
    if (arguments.contains(QStringLiteral("--startup-reference"))) {
        // Has to return from inside this block: a process can hold only one QApplication, and the
        // TApplication below is for the other modes.
        QApplication qt(argc, argv);
        return startupProbe(true);
    }
    TApplication application(argc, argv);
    if (!application.Initialize())
        return EXIT_FAILURE;
    // These probe flags are the same strings the measuring side passes to the copies it starts, so
    // a flag renamed here must be renamed there too.
    if (arguments.contains(QStringLiteral("--memory")))
        return memoryProbe();
    if (arguments.contains(QStringLiteral("--history")))
        return historyProbe();
    if (arguments.contains(QStringLiteral("--paste")))
        return pasteProbe();
    if (arguments.contains(QStringLiteral("--one-value")))
        return oneValueProbe();
    if (arguments.contains(QStringLiteral("--fills")))
        return fillsProbe();
    if (arguments.contains(QStringLiteral("--budget")))
        return budgetProbe();
    // Comes after the application's construction and Initialize, so their cost counts in the
    // start-up time, which the parent measures from before it launches this process.
    if (arguments.contains(QStringLiteral("--startup")))
        return startupProbe(false);
    // For a profiler: the 1000 x 1000 transfers alone.
    if (arguments.contains(QStringLiteral("--transfers"))) {
        // Started before the window, as in the full benchmark, so that the profiled transfers
        // include the work of serving a listener.
        const ScreenReaderStandIn screenReader;
        Window window;
        const Transfer large = timeTransfers(window, Large, 11);
        // The profiler modes print ratios but check no targets, so they end with 0 however slow
        // the run was.
        std::printf("paste %.2f x, paste over %.2f x, open %.2f x the parse loop\n", large.pasteGrowing / large.parse,
                    large.pasteOver / large.parse, large.open / large.parse);
        return 0;
    }
    // For a profiler: Calc's 1000 x 1000 package read alone.
    if (arguments.contains(QStringLiteral("--calc-package"))) {
        const PackageRead read = timeCalcPackage(11);
        std::printf("Calc's package read %.1f ms, bare libxml2 read %.1f ms: %.2f x\n", read.read, read.bare,
                    read.read / read.bare);
        return 0;
    }
    // For a profiler: the 1000 x 1000 clicks alone, many times over.
    if (arguments.contains(QStringLiteral("--clicks"))) {
        // No listener is started in this mode, unlike the transfers above, so its ratios can
        // differ from those of the full run in a real window.
        Window window;
        const Timing large = timeClicks(window, Large, 101);
        std::printf("fill %.2f x, sum %.2f x the bare loop\n", large.fill / large.bare, large.sum / large.bare);
        return 0;
    }
    // For a profiler: gnumeric's clipboard XML alone.
    if (arguments.contains(QStringLiteral("--gnumeric"))) {
        const GnumericRead gnumeric = timeGnumericRead(Large, 11);
        std::printf("read %.1f ms, %.2f x the bare streaming read\n", gnumeric.read, gnumeric.read / gnumeric.bare);
        return 0;
    }
    // The file name is the argument after the flag: for "--json out.json" the index is 0 and
    // value(1) is "out.json". Without the flag the index is -1 and the path is empty. With the
    // flag last, value() is out of range and also gives an empty string, so no file is written.
    const qsizetype json = arguments.indexOf(QStringLiteral("--json"));
    return runBenchmark(json >= 0 ? arguments.value(json + 1) : QString());
}
