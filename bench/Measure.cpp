/*
 * Supplies the benchmarks' figures: wall-clock and CPU time, medians, the memory fields Linux
 * keeps under /proc/self, and the bare XML read. Nothing is kept here between calls, but resetPeak
 * changes the kernel's record for the process. It therefore goes before the step whose VmHWM
 * statusKilobytes is to read.
 */
#include "bench/Measure.h"

#include <QFile>

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Needs at least one value. Sorts its own copy; an even count gives the upper middle, so 1, 2, 3,
// 4 gives 3.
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
    // A line such as "VmRSS: 1234 kB" gives 1234.
    return line->mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').first().toLong();
}

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void resetPeak()
{
    // Writing 5 sets the peak back to the current resident size.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("cannot reset the peak resident size");
}

long bareXmlRead(const QByteArray &xml)
{
    xmlTextReaderPtr reader = xmlReaderForMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr,
                                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    long nodes = 0;
    // Both the end (0) and an error (-1) stop the loop, so broken XML gives the nodes before the
    // error.
    while (xmlTextReaderRead(reader) == 1)
        ++nodes;
    xmlFreeTextReader(reader);
    return nodes;
}

} // namespace bench
