#include "bench/Speed.h"

#include "app/StaleSums.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// The reference for reading: std::from_chars over the text into a vector.
std::vector<int> parseLoop(std::string_view text)
{
    std::vector<int> numbers;
    const char *at = text.data();
    const char *end = at + text.size();
    while (at < end) {
        int value = 0;
        at = std::from_chars(at, end, value).ptr + 1; // past the separator
        numbers.push_back(value);
    }
    return numbers;
}

// The reference for writing: std::to_chars of the numbers into one buffer,
// written with fwrite.
void writeLoop(const std::vector<int> &numbers, int size, const QString &path)
{
    std::string text(numbers.size() * 12, '\0');
    char *at = text.data();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        at = std::to_chars(at, text.data() + text.size(), numbers[i]).ptr;
        *at++ = (i + 1) % static_cast<std::size_t>(size) == 0 ? '\n' : '\t';
    }
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, static_cast<std::size_t>(at - text.data()), file) == 0)
        qFatal("cannot write %s", qPrintable(path));
    std::fclose(file);
}

} // namespace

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

// Each step as the user takes it, from a 5 x 5 window: paste a block (the
// grids grow), undo, redo, copy it all, paste another block over it, save,
// open a file a spreadsheet wrote; then back to 5 x 5. The two reference
// loops after the steps: the megabytes they free just before a paste go back
// to the system, and the paste would pay for fresh pages, which it does not
// in use (a growing paste cost 70 ms with them just before it, 44 ms
// without). The median of each.
Transfer timeTransfers(Window &window, int size, int repetitions)
{
    QTemporaryDir folder;
    const std::string pasted = blockText(size, '\t', 1);
    const std::string over = blockText(size, '\t', 2);
    const std::string spreadsheet = blockText(size, ',', 3);
    const QString csv = folder.filePath(QStringLiteral("spreadsheet.csv"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(spreadsheet.c_str()) < 0)
            qFatal("cannot write %s", qPrintable(csv));
    }
    const QString saved = folder.filePath(QStringLiteral("saved.csv"));
    std::vector<double> parse;
    std::vector<double> write;
    std::vector<double> pasteGrowing;
    std::vector<double> undo;
    std::vector<double> redo;
    std::vector<double> pasteOver;
    std::vector<double> copy;
    std::vector<double> save;
    std::vector<double> open;
    long checksum = 0;
    window.tick(false, false);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        window.setCounts(5, 5);
        window.click();

        offer(QByteArray::fromStdString(pasted));
        window.selectFirstCell();
        pasteGrowing.push_back(pasteMillisecondsOf([&] { window.command(QStringLiteral("Вставить")); }));
        undo.push_back(millisecondsOf([&] { window.command(QStringLiteral("Отменить вставку")); }));
        redo.push_back(millisecondsOf([&] { window.command(QStringLiteral("Повторить вставку")); }));
        window.grid(1)->selectAll();
        copy.push_back(millisecondsOf([&] { window.command(QStringLiteral("Копировать")); }));
        if (QGuiApplication::clipboard()->text().toStdString() != pasted)
            qFatal("the copy is not what was pasted at %d x %d", size, size);

        offer(QByteArray::fromStdString(over));
        window.selectFirstCell();
        pasteOver.push_back(pasteMillisecondsOf([&] { window.command(QStringLiteral("Вставить")); }));
        QFile::remove(saved);
        save.push_back(window.commandThroughDialog(QStringLiteral("Сохранить как…"), saved));
        open.push_back(window.commandThroughDialog(QStringLiteral("Открыть…"), csv));
        if (window.grid(1)->ColCount() != size
            || window.grid(1)->Cells(0, 0).toStdString() != spreadsheet.substr(0, spreadsheet.find(',')))
            qFatal("the file did not open at %d x %d", size, size);
        std::vector<int> numbers;
        parse.push_back(millisecondsOf([&] { numbers = parseLoop(pasted); }));
        write.push_back(millisecondsOf([&] { writeLoop(numbers, size, folder.filePath(QStringLiteral("loop"))); }));
        checksum += static_cast<long>(numbers.size());
    }
    QGuiApplication::clipboard()->clear();
    if (checksum == 0 || QFileInfo(saved).size() < static_cast<qint64>(over.size()))
        qFatal("nothing was read or saved at %d x %d", size, size);
    return {size, median(parse), median(write), median(pasteGrowing), median(undo), median(redo),
            median(pasteOver), median(copy), median(save), median(open)};
}

// A full 1000 x 1000 sum, then a block pasted over its first addend: the
// paste and the marking of every sum as stale, as the user waits for both.
double timePasteOverAnAddend(Window &window, int repetitions)
{
    const QByteArray over = QByteArray::fromStdString(blockText(Large, '\t', 4));
    std::vector<double> paste;
    window.setCounts(Large, Large);
    window.tick(true, false);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        window.click();
        if (!window.grid(3)->accessibleDescription().isEmpty())
            qFatal("the sum is stale after Расчет");
        offer(over);
        window.selectFirstCell();
        paste.push_back(pasteMillisecondsOf([&] { window.command(QStringLiteral("Вставить")); }));
        if (window.grid(3)->accessibleDescription() != StaleSums::note())
            qFatal("the sum is not marked stale after the paste");
    }
    QGuiApplication::clipboard()->clear();
    return median(paste);
}

} // namespace bench
