// Whatever a clipboard offers as application/x-gnumeric, read as a paste
// reads it: a block within the limits, or a refusal with nothing in it; every
// place listed for its shown text inside the block, empty there, and listed
// once; and the same cells under tighter limits wherever they fit. libFuzzer's
// -timeout holds it to bounded time.

#include "rtl/GnumericTable.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

constexpr int Limit = 1000;
constexpr int Tight = 4;

void holdsTogether(const SheetBlock &read, int limit)
{
    const CellBlock &block = read.read.block;
    const bool empty = block.columns == 0 && block.rows == 0 && read.shownElsewhere.empty();
    if ((read.refusal != SheetRefusal::None || read.read.tooLarge) && !empty)
        std::abort();
    if (block.columns > limit || block.rows > limit || read.hiddenRows < 0 || read.hiddenColumns < 0)
        std::abort();
    std::set<std::pair<int, int>> listed;
    for (const QPoint &place : read.shownElsewhere) {
        if (!block.area().contains(place) || !block.cells.isEmpty(place.x(), place.y())
            || !listed.emplace(place.x(), place.y()).second)
            std::abort();
    }
    if (block.cells.coveredSize().width() > block.columns || block.cells.coveredSize().height() > block.rows)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView xml(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    SheetProgress progress;
    const SheetBlock wide = GnumericTable::read(xml, {Limit, Limit, u','}, progress);
    holdsTogether(wide, Limit);
    if (wide.refusal == SheetRefusal::None && progress.done.load() != progress.total.load())
        std::abort();

    SheetProgress tightProgress;
    const SheetBlock tight = GnumericTable::read(xml, {Tight, Tight, u','}, tightProgress);
    holdsTogether(tight, Tight);
    // Up to where the range is found too large, both read alike.
    if (!tight.read.tooLarge && tight.refusal != wide.refusal)
        std::abort();
    if (tight.refusal == SheetRefusal::None && !tight.read.tooLarge) {
        const CellBlock &a = wide.read.block;
        const CellBlock &b = tight.read.block;
        if (a.columns != b.columns || a.rows != b.rows || wide.shownElsewhere != tight.shownElsewhere)
            std::abort();
        for (int column = 0; column < a.columns; ++column)
            for (int row = 0; row < a.rows; ++row)
                if (!a.cells.sameCell(column, row, b.cells))
                    std::abort();
    }
    return 0;
}
