#pragma once

#include <QChar>

#include <cstdint>
#include <limits>
#include <optional>

// The number a text stands for when the text is exactly how IntToStr writes
// it: an optional "-", then digits without a leading zero ("0" itself aside).
template <class View>
[[nodiscard]] std::optional<std::int32_t> plainNumber(View text)
{
    constexpr qsizetype longest = 11; // "-2147483648"
    if (text.isEmpty() || text.size() > longest)
        return std::nullopt;
    const bool negative = QChar(text.front()) == u'-';
    const qsizetype first = negative ? 1 : 0;
    if (first == text.size() || (QChar(text.at(first)) == u'0' && (negative || text.size() > 1)))
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = QChar(text.at(i)).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
