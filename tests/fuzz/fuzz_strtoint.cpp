// Checks the text-to-integer conversion against a second reading of its rules,
// written separately: plain index walking and a 128-bit accumulator, sharing
// no code with the conversion. Every input must get the same decision, value
// and message from both. A grid cell given the same text must read it back
// unchanged and convert it the same way, though it keeps plain numbers apart.

#include "rtl/CellStore.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return 10 + (c - u'a');
    if (c >= u'A' && c <= u'F')
        return 10 + (c - u'A');
    return -1;
}

std::optional<std::int32_t> reference(const std::u16string &s)
{
    std::size_t i = s.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return std::nullopt;
    bool minus = false;
    if (s[i] == u'-' || s[i] == u'+') {
        minus = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (s.compare(i, 2, u"0x") == 0 || s.compare(i, 2, u"0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        i += 1;
    }
    if (i >= s.size())
        return std::nullopt;

    __int128 magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = base == 16 ? hexDigit(s[i]) : (s[i] >= u'0' && s[i] <= u'9' ? s[i] - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        // Anything past 2^40 is out of range either way; stop growing.
        if (magnitude < (static_cast<__int128>(1) << 40))
            magnitude = magnitude * base + digit;
    }

    if (base == 10) {
        const __int128 value = minus ? -magnitude : magnitude;
        if (value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    if (magnitude > 0xFFFFFFFF)
        return std::nullopt;
    // Two's complement: the pattern, negated when a minus sign stands before it.
    __int128 value = minus ? -magnitude : magnitude;
    value %= static_cast<__int128>(1) << 32;
    if (value < 0)
        value += static_cast<__int128>(1) << 32;
    if (value > INT32_MAX)
        value -= static_cast<__int128>(1) << 32;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Half the inputs as UTF-8, half as raw UTF-16, so every code unit is reachable.
    QString text;
    if (size > 0 && (data[0] & 1) != 0)
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    else if (size > 0) {
        std::u16string raw((size - 1) / 2, u'\0');
        std::memcpy(raw.data(), data + 1, raw.size() * sizeof(char16_t));
        text = QString::fromStdU16String(raw);
    }

    const std::u16string units(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()));
    const std::optional<std::int32_t> expected = reference(units);
    try {
        const std::int32_t value = StrToInt(text);
        if (!expected || *expected != value)
            std::abort();
    } catch (const EConvertError &error) {
        if (expected)
            std::abort();
        // A long text is named by its first 200 units (199 rather than split a pair) and an ellipsis.
        std::u16string named = units;
        if (units.size() > 200) {
            const bool splitsPair = units[199] >= 0xD800 && units[199] <= 0xDBFF;
            named = units.substr(0, splitsPair ? 199 : 200) + u"\u2026";
        }
        const std::u16string message = u"'" + named + u"' is not a valid integer value";
        if (error.Message() != QString::fromStdU16String(message))
            std::abort();
    }

    CellStore cell;
    cell.setText(0, 0, text);
    if (cell.text(0, 0) != text)
        std::abort();
    try {
        const std::int32_t value = cell.toInt(0, 0);
        if (!expected || value != *expected)
            std::abort();
    } catch (const EConvertError &) {
        if (expected)
            std::abort();
    }
    return 0;
}
