#pragma once

#include "rtl/CellStore.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Numbers as spreadsheets and web pages display them, read the one way
// wherever such a text arrives: pasted, dropped, opened, or offered to
// another program. Typed cells are not read here: they take StrToInt's
// conversion as it is.
namespace DisplayedNumber {

enum class Kind
{
    None, // no number
    Integer,
    Decimal, // a fraction or an exponent: no cell keeps it as a number
};

struct Reading
{
    Kind kind = Kind::None;
    // Sign, digits, and for a decimal a point with its fraction and an
    // exponent: "−1 234,50" reads as "-1234.50". Empty for no number.
    QString canonical;
    // An integer as a cell keeps one: its canonical form is exactly how
    // IntToStr writes it, so "007", "−0", "+7" and numbers past 32 bits stay
    // as shown. So does a number grouped by commas ("12,345,678"), which a
    // reader of another locale takes for a decimal comma.
    std::optional<std::int32_t> integer;
};

// Read whole, or no number: an optional sign ("-", "+" or a dash shown for
// minus: U+2212, U+2012, U+2013, U+FE63, U+FF0D); digits, grouped by threes
// apart by a no-break, narrow no-break or thin space, or by commas where
// that cannot be a decimal comma (two or more of them, or a decimal point
// after them); a decimal comma or point with digits; an exponent.
[[nodiscard]] Reading read(QStringView text);
[[nodiscard]] Reading read(QLatin1StringView text);

// Whether a text holds any character past ASCII that read() takes in a
// number: one cheap look that lets a million plain numbers pass untouched.
[[nodiscard]] bool holdsDisplayedForms(QStringView text);

// The block's texts that read as integers a cell keeps become those numbers;
// any other text stays as it came.
void convertIntegers(CellBlock &block);

} // namespace DisplayedNumber
