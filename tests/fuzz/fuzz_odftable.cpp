// Whatever a clipboard offers as Calc's zipped copy of a block, read as a
// paste reads it: a block within the grid's limits or a refusal by name,
// nothing read with a refusal, and cells that the tab-separated text made of
// them gives back the same. A mutated zip mostly fails its checksum before its
// XML is read, so an input whose first byte is odd is a content.xml, zipped
// here; an even one is a whole package. libFuzzer's -timeout holds it to
// bounded time, -rss_limit_mb to bounded memory.

#include "rtl/DelimitedText.h"
#include "rtl/OdfTable.h"
#include "tests/support/ZipArchive.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr SheetLimits Limits{100, 100, u','};

QByteArray packageOf(const char *content, std::size_t size)
{
    QByteArray zip = ZipArchive::of({{"content.xml", QByteArray(content, static_cast<qsizetype>(size))}},
                                    ZipArchive::Compression::Stored);
    if (zip.isEmpty())
        std::abort();
    return zip;
}

void readsAsTheSameCells(const CellBlock &block)
{
    const QByteArray written = DelimitedText::write(block.cells, block.area(), '\t', "\n");
    const QString text = QString::fromUtf8(written);
    const BlockRead again = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'), Limits.maxRows,
                                                 Limits.maxColumns);
    // Empty rows at the end are no line of the text.
    if (again.tooLarge || again.block.columns > block.columns || again.block.rows > block.rows)
        std::abort();
    for (int column = 0; column < block.columns; ++column)
        for (int row = 0; row < block.rows; ++row)
            if (again.block.cells.text(column, row) != block.cells.text(column, row))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const QByteArray package
        = (data[0] & 1) != 0 ? packageOf(rest, size - 1) : QByteArray(rest, static_cast<qsizetype>(size - 1));
    SheetProgress progress;
    const SheetBlock read = OdfTable::read(package, Limits, progress);
    const CellBlock &block = read.read.block;
    if (read.hiddenRows < 0 || read.hiddenColumns < 0 || block.columns < 0 || block.rows < 0
        || progress.done > OdfTable::mostContentBytes(Limits) + 65536)
        std::abort();
    if (read.refusal != SheetRefusal::None || read.read.tooLarge) {
        if (block.columns != 0 || block.rows != 0)
            std::abort();
        return 0;
    }
    if (block.columns > Limits.maxColumns || block.rows > Limits.maxRows)
        std::abort();
    readsAsTheSameCells(block);
    return 0;
}
