// Whatever text arrives (a clipboard, a file), reading it as TSV or CSV must
// not crash, must keep to its limits, and the rows read must survive being
// written out and read again unchanged.

#include "rtl/DelimitedText.h"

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
    const QChar separator = DelimitedText::detectSeparator(text);
    const DelimitedText::Parsed parsed = DelimitedText::parse(text, separator, limit, limit);
    if (parsed.rows.size() > limit)
        std::abort();
    for (const QStringList &row : parsed.rows)
        if (row.isEmpty() || row.size() > limit)
            std::abort();

    const QString written = DelimitedText::write(parsed.rows, separator);
    const DelimitedText::Parsed again = DelimitedText::parse(written, separator, limit, limit);
    if (again.tooLarge || again.rows != parsed.rows)
        std::abort();
    return 0;
}
