#include "bench/Startup.h"

#include "app/DesktopIdentity.h"
#include "app/Unit1.h"
#include "bench/Measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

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

} // namespace

// In a fresh process: shows a window and says when it has been painted.
int startupProbe(bool reference)
{
    std::unique_ptr<QWidget> window;
    if (reference) {
        window = std::make_unique<QWidget>();
        window->resize(870, 640);
        new QLabel(QStringLiteral("Введите количество столбцов"), window.get());
    } else {
        applyDesktopIdentity();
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

// The window and the one-label reference in turns; the median of each, which
// a shared machine moves less than the fastest, and the median of each start's
// ratio to the reference started beside it, which a load that comes and goes
// during the run moves least.
Startup timeStartups()
{
    std::vector<double> window;
    std::vector<double> reference;
    std::vector<double> ratios;
    for (int run = 0; run < 41; ++run) {
        window.push_back(timeStartup(QStringLiteral("--startup")));
        reference.push_back(timeStartup(QStringLiteral("--startup-reference")));
        ratios.push_back(window.back() / reference.back());
    }
    return {median(window), median(reference), median(ratios)};
}

} // namespace bench
