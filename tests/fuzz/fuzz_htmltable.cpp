// Whatever a clipboard or a drop offers as text/html, read as a paste reads
// it: a block within the grid's limits or a refusal by name, never a
// parser's own character in a cell, and cells that the tab-separated text
// made of them gives back the same. libFuzzer's -timeout holds it to bounded time.

#include "rtl/DelimitedText.h"
#include "rtl/Exceptions.h"
#include "rtl/HtmlTable.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int Limit = 1000;

[[nodiscard]] bool holdsParserCharacter(const QString &text)
{
    // Noncharacters, which parsers use as markers and no page shows.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF; });
}

void readsAsTheSameCells(const CellBlock &block)
{
    const QByteArray written = DelimitedText::write(block.cells, block.area(), '\t', "\n");
    const QString text = QString::fromUtf8(written);
    const BlockRead again = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'), Limit, Limit);
    // Empty rows at the end are no line of the text.
    if (again.tooLarge || again.block.columns > block.columns || again.block.rows > block.rows)
        std::abort();
    for (int column = 0; column < block.columns; ++column) {
        for (int row = 0; row < block.rows; ++row) {
            const QString cell = block.cells.text(column, row);
            if (holdsParserCharacter(cell) || again.block.cells.text(column, row) != cell)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // As a paste hands it over: decoded once, then UTF-8 again.
    const QByteArray html
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).toUtf8();
    try {
        const auto parsed = HtmlTable::read(html, Limit, Limit);
        if (parsed) {
            const CellBlock &block = parsed->block;
            if (block.columns > Limit || block.rows > Limit || (parsed->tooLarge && block.columns != 0))
                std::abort();
            if (!parsed->tooLarge)
                readsAsTheSameCells(block);
        }
        if (holdsParserCharacter(HtmlTable::shown(html)))
            std::abort();
    } catch (const Exception &refusal) {
        if (refusal.Message().isEmpty())
            std::abort();
    }
    return 0;
}
