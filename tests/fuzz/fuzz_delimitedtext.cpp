// The product's paths for matrices in and out, both ways:
// - whatever text arrives (a clipboard, a file) reads as TSV or CSV without a
//   crash and within its limits, ASCII read as it lies as it reads decoded;
// - whatever bytes Open reads give a matrix or a refusal that names the file;
// - any cells (no NUL, which no cell takes), saved as Save writes a .csv, .tsv
//   or .txt and opened as Open reads it, come back the same, each text that is
//   not a plain number character for character, except that a text showing an
//   integer as spreadsheets show one ("−5", "1 234") opens as that integer.

#include "rtl/DelimitedText.h"
#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"
#include "rtl/MatrixFile.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int Limit = 8;
constexpr std::array<const char *, 3> Names = {"m.csv", "m.tsv", "m.txt"};

// Every cell of the block's area holds the same text in both stores.
bool sameCells(const CellStore &cells, const CellBlock &block)
{
    for (int column = 0; column < block.columns; ++column)
        for (int row = 0; row < block.rows; ++row)
            if (cells.text(column, row) != block.cells.text(column, row))
                return false;
    return true;
}

// Each cell of the block's area opened again as it was saved: the same text,
// or the integer its text shows.
bool openedAsSaved(const CellStore &opened, const CellBlock &saved)
{
    for (int column = 0; column < saved.columns; ++column) {
        for (int row = 0; row < saved.rows; ++row) {
            const QString text = saved.cells.text(column, row);
            if (opened.text(column, row) == text)
                continue;
            const auto shown = DisplayedNumber::read(text).integer;
            if (!shown || opened.plainNumber(column, row) != shown)
                return false;
        }
    }
    return true;
}

void readsWithinItsLimits(const QString &text)
{
    const BlockRead parsed = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'), Limit, Limit);
    const CellBlock &block = parsed.block;
    if (block.rows > Limit || block.columns > Limit || (block.rows > 0) != (block.columns > 0))
        std::abort();
    if (parsed.tooLarge && block.rows != 0)
        std::abort();

    // An ASCII file is read as it lies, not decoded: the same cells, the same refusal.
    const QByteArray latin1 = text.toLatin1();
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; })) {
        const QLatin1StringView bytes(latin1);
        const BlockRead same = DelimitedText::parse(bytes, DelimitedText::detect(bytes, u'\t'), Limit, Limit);
        if (same.tooLarge != parsed.tooLarge || same.block.columns != block.columns || same.block.rows != block.rows
            || !sameCells(same.block.cells, block))
            std::abort();
    }
}

void opensOrRefusesByName(const QByteArray &bytes)
{
    for (const char *name : Names) {
        const QString path = QString::fromLatin1(name);
        try {
            const CellBlock block = MatrixFile::decode(path, bytes, Limit, Limit);
            if (block.rows > Limit || block.columns > Limit)
                std::abort();
        } catch (const Exception &refusal) {
            if (!refusal.Message().contains(u'«' + path + u'»'))
                std::abort();
        }
    }
}

// Cells from the text: a unit separator (0x1F) between cells, a record
// separator (0x1E) between rows, as many columns as the widest row.
CellBlock cellsOf(const QString &text)
{
    CellBlock block;
    const QStringList rows = text.split(QChar(0x1E));
    for (const QString &row : rows) {
        const QStringList cells = row.split(QChar(0x1F));
        block.columns = std::max(block.columns, static_cast<int>(cells.size()));
        for (int column = 0; column < cells.size(); ++column)
            block.cells.setText(column, block.rows, cells.at(column));
        ++block.rows;
    }
    return block;
}

void savedCellsOpenTheSame(const CellBlock &block)
{
    for (const char *name : Names) {
        const QString path = QString::fromLatin1(name);
        try {
            const CellBlock again = MatrixFile::decode(path, MatrixFile::encode(path, block.cells, block.area()),
                                                       1000, 1000);
            // A single empty cell saves as an empty line, which opens as nothing.
            const bool nothing = again.rows == 0 && block.rows == 1 && block.columns == 1
                                 && block.cells.text(0, 0).isEmpty();
            if (!nothing
                && (again.columns != block.columns || again.rows != block.rows || !openedAsSaved(again.cells, block)))
                std::abort();
        } catch (...) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    opensOrRefusesByName(bytes);

    // Half the inputs as UTF-8, half as raw UTF-16, so every code unit is reachable.
    QString text;
    if ((data[0] & 1) != 0) {
        text = QString::fromUtf8(bytes);
    } else {
        std::u16string raw((size - 1) / 2, u'\0');
        std::memcpy(raw.data(), data + 1, raw.size() * sizeof(char16_t));
        text = QString::fromStdU16String(raw);
    }
    readsWithinItsLimits(text);

    // A file holds UTF-8 text: a lone surrogate cannot be written, and no cell takes a NUL.
    if (!text.isValidUtf16() || text.contains(QChar::Null))
        return 0;
    if ((data[0] & 2) != 0) {
        savedCellsOpenTheSame(cellsOf(text));
    } else {
        const CellBlock read = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'), Limit, Limit).block;
        if (read.rows > 0)
            savedCellsOpenTheSame(read);
    }
    return 0;
}
