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

// A number's digits in runs, one separator (a comma, a point or a group
// space) between two runs; `end` is where they stop.
struct Runs
{
    std::vector<qsizetype> starts;
    std::vector<qsizetype> lengths;
    std::vector<char16_t> separators;
    qsizetype end = 0;
};

template <class View>
std::optional<Runs> runsOf(View text, qsizetype i)
{
    Runs runs;
    for (;;) {
        const qsizetype from = i;
        while (i < text.size() && isDigit(QChar(text[i]).unicode()))
            ++i;
        if (i == from)
            return std::nullopt;
        runs.starts.push_back(from);
        runs.lengths.push_back(i - from);
        runs.end = i;
        if (i == text.size())
            return runs;
        const char16_t c = QChar(text[i]).unicode();
        if (c != u',' && c != u'.' && !isGroupSpace(c))
            return runs;
        runs.separators.push_back(c);
        ++i;
    }
}

// Whether the separators before `groupsEnd` part groups of three digits after
// a first of one to three: all commas, or all spaces of one width or another.
[[nodiscard]] bool groupsByThree(const Runs &runs, std::size_t groupsEnd)
{
    if (groupsEnd == 0)
        return true;
    const char16_t first = runs.separators.front();
    const auto alike = [first](char16_t s) { return s == first || (isGroupSpace(s) && isGroupSpace(first)); };
    for (std::size_t s = 0; s < groupsEnd; ++s)
        if (runs.separators[s] == u'.' || !alike(runs.separators[s]) || runs.lengths[s + 1] != 3)
            return false;
    return runs.lengths.front() <= 3;
}

// An exponent from `i` to the text's end ("e-3"), added to `canonical`.
template <class View>
[[nodiscard]] bool readExponent(View text, qsizetype i, QString &canonical)
{
    if (QChar(text[i]) != u'e' && QChar(text[i]) != u'E')
        return false;
    canonical += u'e';
    if (++i < text.size() && (QChar(text[i]) == u'-' || QChar(text[i]) == u'+'))
        canonical += QChar(text[i++]);
    const qsizetype from = i;
    while (i < text.size() && isDigit(QChar(text[i]).unicode()))
        ++i;
    if (i == from || i != text.size())
        return false;
    canonical += text.sliced(from, i - from);
    return true;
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
    const char16_t first = QChar(text[0]).unicode();
    const bool plus = first == u'+';
    const bool minus = first == u'-' || isDisplayedMinus(first);
    if (minus)
        canonical += u'-';
    const std::optional<Runs> runs = runsOf(text, minus || plus ? 1 : 0);
    if (!runs)
        return {};
    const std::optional<std::size_t> decimal = decimalAt(runs->separators);
    const std::size_t groupsEnd = decimal.value_or(runs->separators.size());
    if (!groupsByThree(*runs, groupsEnd))
        return {};
    for (std::size_t r = 0; r <= groupsEnd; ++r)
        canonical += text.sliced(runs->starts[r], runs->lengths[r]);
    reading.kind = Kind::Integer;
    if (decimal) {
        canonical += u'.';
        canonical += text.sliced(runs->starts.back(), runs->lengths.back());
        reading.kind = Kind::Decimal;
    }
    if (runs->end < text.size()) {
        if (!readExponent(text, runs->end, canonical))
            return {};
        reading.kind = Kind::Decimal;
    }
    const bool commaGroups = groupsEnd > 0 && runs->separators.front() == u',';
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

void convertIntegers(CellBlock &block)
{
    for (int column = 0; column < block.columns; ++column) {
        for (int row = 0; row < block.rows; ++row) {
            if (block.cells.plainNumber(column, row) || block.cells.isEmpty(column, row))
                continue;
            if (const auto value = read(block.cells.text(column, row)).integer)
                block.cells.setNumber(column, row, *value);
        }
    }
}

} // namespace DisplayedNumber
