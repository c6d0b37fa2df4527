#pragma once

#include <QString>

#include <cstdint>

// Reads a 32-bit integer: leading spaces, one optional sign, then decimal digits
// or a hexadecimal number after "$", "x", "X", "0x" or "0X"; nothing may follow.
// Hexadecimal up to FFFFFFFF is a two's-complement bit pattern.
// Throws EConvertError "'<text>' is not a valid integer value" otherwise; a
// text past 200 characters is named by those and "…".
[[nodiscard]] std::int32_t StrToInt(const QString &text);

// Plain decimal: digits, a leading "-" when negative, no padding or grouping.
[[nodiscard]] QString IntToStr(std::int32_t value);

// Sum in 32-bit two's complement: wraps around instead of overflowing.
[[nodiscard]] constexpr std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
