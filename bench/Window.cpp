#include "bench/Window.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace bench {

bool clipboardOfAnotherProgram()
{
    static const bool other = QGuiApplication::platformName() == QLatin1String("xcb")
                              && !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    return other;
}

void offer(const QByteArray &utf8)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboardOfAnotherProgram()) {
        clipboard->setText(QString::fromUtf8(utf8));
        return;
    }
    // Owned here first, so that its going to xclip tells when xclip has it.
    clipboard->setText(QStringLiteral("-"));
    QProcess xclip;
    // As UTF8_STRING only, which Qt decodes into a QString however it is asked for.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    xclip.write(utf8);
    xclip.closeWriteChannel();
    // It goes on in the background, serving the text.
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        qFatal("xclip did not take the clipboard");
    QElapsedTimer waited;
    waited.start();
    while (clipboard->ownsClipboard() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (clipboard->ownsClipboard())
        qFatal("the clipboard did not go to xclip");
}

double pasteMillisecondsOf(const std::function<void()> &work)
{
    if (!clipboardOfAnotherProgram())
        return millisecondsOf(work);
    const double start = cpuMilliseconds();
    work();
    return cpuMilliseconds() - start;
}

std::string blockText(int size, char separator, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> number(-999999, 999999);
    std::string text;
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            text += std::to_string(number(engine)) + (column + 1 < size ? separator : '\n');
    return text;
}

} // namespace bench
