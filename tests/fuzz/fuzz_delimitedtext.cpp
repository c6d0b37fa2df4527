// Whatever text arrives (a clipboard, a file), reading it as TSV or CSV must
// not crash and must keep to its limits; the cells read, saved as the program
// saves a .csv and a .tsv file and opened again as it opens one, must come
// back the same, every text that is not a plain number character for character;
// ASCII read as it lies must give what it gives decoded.

#include "rtl/DelimitedText.h"
#include "rtl/MatrixFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Half the inputs as UTF-8, half as raw UTF-16, so every code unit is reachable.
    QString text;
    if (size > 0 && (data[0] & 1) != 0) {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    } else if (size > 0) {
        std::u16string raw((size - 1) / 2, u'\0');
        std::memcpy(raw.data(), data + 1, raw.size() * sizeof(char16_t));
        text = QString::fromStdU16String(raw);
    }

    constexpr int limit = 8;
    const DelimitedText::Parsed parsed = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'), limit, limit);
    const CellBlock &block = parsed.block;
    if (block.rows > limit || block.columns > limit || (block.rows > 0) != (block.columns > 0))
        std::abort();
    if (parsed.tooLarge && block.rows != 0)
        std::abort();

    // An ASCII file is read as it lies, not decoded: the same cells, the same refusal.
    const QByteArray latin1 = text.toLatin1();
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; })) {
        const QLatin1StringView bytes(latin1);
        const DelimitedText::Parsed same = DelimitedText::parse(bytes, DelimitedText::detect(bytes, u'\t'), limit, limit);
        if (same.tooLarge != parsed.tooLarge || same.block.columns != block.columns || same.block.rows != block.rows
            || !same.block.cells.holds({}, block))
            std::abort();
    }

    // A file holds UTF-8 text: a lone surrogate cannot be written, and the
    // reader refuses a NUL as no text at all.
    if (!text.isValidUtf16() || text.contains(QChar::Null))
        return 0;
    for (const char *name : {"m.csv", "m.tsv"}) {
        const QString path = QString::fromLatin1(name);
        try {
            const CellBlock again = MatrixFile::decode(path, MatrixFile::encode(path, block.cells, block.area()), limit, limit);
            // A block of no cells saves as an empty file, which opens as nothing.
            if (block.rows > 0
                && (again.columns != block.columns || again.rows != block.rows || !again.cells.holds({}, block)))
                std::abort();
        } catch (...) {
            std::abort();
        }
    }
    return 0;
}
