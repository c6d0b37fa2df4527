#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

// Reads a 32-bit integer: leading spaces, one optional sign, then decimal digits
// or a hexadecimal number after "$", "x", "X", "0x" or "0X"; nothing may follow.
// Hexadecimal up to FFFFFFFF is a two's-complement bit pattern.
// Throws EConvertError "'<text>' is not a valid integer value" otherwise; a
// text past 200 characters is named by those and "…".
[[nodiscard]] std::int32_t StrToInt(const QString &text);
// The value StrToInt reads, or nothing where it would throw.
[[nodiscard]] std::optional<std::int32_t> readInteger(const QString &text);

// Plain decimal: digits, a leading "-" when negative, no padding or grouping.
[[nodiscard]] QString IntToStr(std::int32_t value);

// The value of an optional "-" and `digits` decimal digits worth `magnitude`,
// when that is exactly how IntToStr writes it: no leading zero, no "-0", in
// range. What a grid keeps as a number rather than as a text.
[[nodiscard]] constexpr std::optional<std::int32_t> plainDecimal(bool negative, qsizetype digits, bool leadingZero,
                                                                 std::uint64_t magnitude)
{
    constexpr qsizetype mostDigits = 10; // 2147483648
    if (digits < 1 || digits > mostDigits || (leadingZero && (digits > 1 || negative)))
        return std::nullopt;
    const auto value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The same for a whole text (QStringView or QLatin1StringView).
template <class View>
[[nodiscard]] std::optional<std::int32_t> plainDecimal(View text)
{
    constexpr qsizetype longest = 11; // "-2147483648"
    if (text.isEmpty() || text.size() > longest)
        return std::nullopt;
    const bool negative = QChar(text.front()) == u'-';
    const qsizetype first = negative ? 1 : 0;
    std::uint64_t magnitude = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = QChar(text.at(i)).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
    }
    return plainDecimal(negative, text.size() - first, first < text.size() && QChar(text.at(first)) == u'0',
                        magnitude);
}
