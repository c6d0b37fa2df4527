#include "rtl/DisplayedNumber.h"

#include "rtl/IntConversion.h"

#include <algorithm>
#include <vector>

namespace DisplayedNumber {

namespace {

[[nodiscard]] bool isDisplayedMinus(char16_t u)
{
    return u == 0x2212 || u == 0x2012 || u == 0x2013 || u == 0xFE63 || u == 0xFF0D;
}

[[nodiscard]] bool isGroupSpace(char16_t u)
{
    return u == 0x00A0 || u == 0x202F || u == 0x2009;
}

[[nodiscard]] bool isDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// Which of the separators between the digit runs is the decimal one, if any:
// the last, unless it is a group space or one of two or more commas and
// nothing else.
[[nodiscard]] std::optional<std::size_t> decimalAt(const std::vector<char16_t> &separators)
{
    if (separators.empty())
        return std::nullopt;
    const char16_t last = separators.back();
    if (isGroupSpace(last))
        return std::nullopt;
    if (last == u',' && separators.size() > 1
        && std::all_of(separators.begin(), separators.end(), [](char16_t s) { return s == u','; }))
        return std::nullopt;
    return separators.size() - 1;
}

template <class View>
Reading readView(View text)
{
    // No number shown in a cell is longer; a long text is no number.
    constexpr qsizetype longest = 64;
    if (text.isEmpty() || text.size() > longest)
        return {};
    Reading reading;
    QString &canonical = reading.canonical;
    qsizetype i = 0;
    const char16_t first = QChar(text[0]).unicode();
    const bool plus = first == u'+';
    if (first == u'-' || isDisplayedMinus(first)) {
        canonical += u'-';
        ++i;
    } else if (plus) {
        ++i;
    }
    // Runs of digits, one separator between two of them.
    std::vector<qsizetype> runs;
    std::vector<char16_t> separators;
    std::vector<qsizetype> runStarts;
    for (;;) {
        const qsizetype from = i;
        while (i < text.size() && isDigit(QChar(text[i]).unicode()))
            ++i;
        if (i == from)
            return {};
        runs.push_back(i - from);
        runStarts.push_back(from);
        if (i == text.size())
            break;
        const char16_t c = QChar(text[i]).unicode();
        if (c != u',' && c != u'.' && !isGroupSpace(c))
            break;
        separators.push_back(c);
        ++i;
    }
    const std::optional<std::size_t> decimal = decimalAt(separators);
    const std::size_t groupsEnd = decimal.value_or(separators.size());
    // Every separator before the decimal one parts groups of three: all
    // commas, or all spaces of one width or another.
    const auto alike = [&](char16_t s) { return s == separators.front() || (isGroupSpace(s) && isGroupSpace(separators.front())); };
    for (std::size_t s = 0; s < groupsEnd; ++s) {
        if (separators[s] == u'.' || !alike(separators[s]) || runs[s + 1] != 3)
            return {};
    }
    if (groupsEnd > 0 && runs.front() > 3)
        return {};
    for (std::size_t r = 0; r <= groupsEnd; ++r)
        canonical += text.sliced(runStarts[r], runs[r]);
    reading.kind = Kind::Integer;
    if (decimal) {
        canonical += u'.';
        canonical += text.sliced(runStarts.back(), runs.back());
        reading.kind = Kind::Decimal;
    }
    if (i < text.size()) {
        // Only an exponent may follow: "1.5e-3".
        if (QChar(text[i]) != u'e' && QChar(text[i]) != u'E')
            return {};
        canonical += u'e';
        if (++i < text.size() && (QChar(text[i]) == u'-' || QChar(text[i]) == u'+'))
            canonical += QChar(text[i++]);
        const qsizetype from = i;
        while (i < text.size() && isDigit(QChar(text[i]).unicode()))
            ++i;
        if (i == from || i != text.size())
            return {};
        canonical += text.sliced(from, i - from);
        reading.kind = Kind::Decimal;
    }
    const bool commaGroups = groupsEnd > 0 && separators.front() == u',';
    if (reading.kind == Kind::Integer && !plus && !commaGroups)
        reading.integer = plainDecimal(QStringView(canonical));
    return reading;
}

} // namespace

Reading read(QStringView text)
{
    return readView(text);
}

Reading read(QLatin1StringView text)
{
    return readView(text);
}

bool holdsDisplayedForms(QStringView text)
{
    // Every such character lies past 0x9F. One branch-free look for any,
    // which the compiler runs over many characters at once: a pasted million
    // plain numbers cost next to nothing more.
    const char16_t *const units = text.utf16();
    unsigned beyond = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        beyond |= static_cast<unsigned>(units[i] > 0x9F);
    return beyond != 0 && std::any_of(text.begin(), text.end(), [](QChar c) {
               return isDisplayedMinus(c.unicode()) || isGroupSpace(c.unicode());
           });
}

void keepIntegers(CellBlock &block)
{
    for (int column = 0; column < block.columns; ++column) {
        for (int row = 0; row < block.rows; ++row) {
            if (block.cells.number(column, row) || block.cells.isEmpty(column, row))
                continue;
            if (const auto value = read(block.cells.text(column, row)).integer)
                block.cells.setNumber(column, row, *value);
        }
    }
}

} // namespace DisplayedNumber
