#include "rtl/DelimitedText.h"

#include "rtl/DelimitedTextFields.h"
#include "rtl/DisplayedNumber.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>

namespace DelimitedText {

namespace {

// The separators detect() chooses from, in the order it prefers them.
constexpr std::array<char16_t, 3> Separators = {u'\t', u';', u','};

template <class View>
[[nodiscard]] bool holds(View input, char16_t c)
{
    if constexpr (std::is_same_v<View, QLatin1StringView>)
        return std::memchr(input.data(), c, static_cast<std::size_t>(input.size())) != nullptr;
    else
        return input.contains(QChar(c));
}

// How many lines have each number of fields, read as the reader reads them;
// lines holding nothing are left out.
template <class View>
std::map<int, qsizetype> fieldCounts(View input, QChar separator)
{
    std::map<int, qsizetype> lines;
    int row = -1;
    int fields = 0;
    bool blank = true;
    const auto endLine = [&] {
        if (row >= 0 && !blank)
            ++lines[fields];
    };
    constexpr int unlimited = std::numeric_limits<int>::max();
    (void)readFields(input, Format{separator, false, 0}, unlimited, unlimited, [&](int column, int at, auto piece) {
        if (at != row) {
            endLine();
            row = at;
            blank = true;
        }
        fields = column + 1;
        if constexpr (std::is_same_v<decltype(piece), std::int32_t>)
            blank = false;
        else
            blank = blank && piece.isEmpty();
    });
    endLine();
    return lines;
}

// How many numbers apart by spaces the line from `i` holds, moving `i` to its
// end; -1 when it holds anything else.
template <class View>
[[nodiscard]] int spacedNumbersOnLine(View input, qsizetype &i)
{
    // No number a tool prints is longer; a long run is no matrix of numbers.
    constexpr qsizetype longest = 64;
    int numbers = 0;
    for (;;) {
        while (i < input.size() && QChar(input[i]) == u' ')
            ++i;
        if (i == input.size() || isLineEnd(input[i]))
            return numbers;
        const qsizetype from = i;
        while (i < input.size() && QChar(input[i]) != u' ' && !isLineEnd(input[i]))
            if (++i - from > longest)
                return -1;
        if (DisplayedNumber::read(input.sliced(from, i - from)).kind == DisplayedNumber::Kind::None)
            return -1;
        ++numbers;
    }
}

// Every line that holds anything holds two or more numbers apart by spaces,
// and some line does.
template <class View>
[[nodiscard]] bool isSpacedNumbers(View input)
{
    bool any = false;
    qsizetype i = 0;
    while (i < input.size()) {
        const int numbers = spacedNumbersOnLine(input, i);
        if (numbers == 1 || numbers < 0)
            return false;
        any = any || numbers > 1;
        i += i < input.size() ? lineEndLength(input, i) : 1;
    }
    return any;
}

// "sep=X" alone on the first line, in any case and with spaces after it: the
// separator, and where the cells start.
template <class View>
[[nodiscard]] std::optional<Format> separatorHint(View input, qsizetype from)
{
    const qsizetype at = from + SepHint.size();
    if (input.size() <= at || !isSepHint(input.sliced(from)))
        return std::nullopt;
    const QChar separator = input[at];
    // What could start a field, a number or a line parts no fields.
    if (separator == Quote || separator == u'-' || separator.isDigit() || isLineEnd(separator))
        return std::nullopt;
    qsizetype next = at + 1;
    while (next < input.size() && QChar(input[next]) == u' ')
        ++next;
    if (next < input.size() && !isLineEnd(input[next]))
        return std::nullopt;
    if (next < input.size())
        next += lineEndLength(input, next);
    return Format{separator, false, next};
}

// Whether a quote stands inside an unquoted field when the input is read with
// `separator`: where it does, the reader would take quoted text apart, so a
// separator under which every quote opens or closes a field reads it better.
template <class View>
[[nodiscard]] bool hasStrayQuote(View input, QChar separator)
{
    bool fieldStart = true;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == separator || isLineEnd(c)) {
            fieldStart = true;
            continue;
        }
        if (c == Quote) {
            if (!fieldStart)
                return true;
            // As readQuoted() reads it: to the closing quote, doubled ones inside.
            const auto closes = [&input](qsizetype at) {
                return QChar(input[at]) == Quote && !(at + 1 < input.size() && QChar(input[at + 1]) == Quote);
            };
            for (++i; i < input.size() && !closes(i); ++i)
                i += QChar(input[i]) == Quote ? 1 : 0;
        }
        fieldStart = false;
    }
    return false;
}

// Every line that holds anything holds only numbers as the reader of shown
// numbers reads them, apart by spaces: whether every such line holds two or
// more, when so.
template <class View>
[[nodiscard]] std::optional<bool> numbersApart(View input)
{
    bool any = false;
    bool spaced = true;
    qsizetype i = 0;
    while (i < input.size()) {
        int numbers = 0;
        for (;;) {
            while (i < input.size() && QChar(input[i]) == u' ')
                ++i;
            if (i == input.size() || isLineEnd(input[i]))
                break;
            const qsizetype from = i;
            while (i < input.size() && QChar(input[i]) != u' ' && !isLineEnd(input[i]))
                ++i;
            if (DisplayedNumber::read(input.sliced(from, i - from)).kind == DisplayedNumber::Kind::None)
                return std::nullopt;
            ++numbers;
        }
        if (numbers > 0) {
            any = true;
            spaced = spaced && numbers > 1;
        }
        i += i < input.size() ? lineEndLength(input, i) : 1;
    }
    if (!any)
        return std::nullopt;
    return spaced;
}

// Every line that holds anything has as many fields, two or more.
[[nodiscard]] bool even(const std::map<int, qsizetype> &lines)
{
    return lines.size() == 1 && lines.begin()->first > 1;
}

// The separator by the counts of fields, without a hint: see detect().
template <class View>
QChar separatorOf(View body, QChar preferred)
{
    // Most inputs hold one separator or none, found by a quick look for each.
    std::vector<char16_t> present;
    if (holds(body, preferred.unicode()))
        present.push_back(preferred.unicode());
    std::copy_if(Separators.begin(), Separators.end(), std::back_inserter(present),
                 [&](char16_t c) { return c != preferred.unicode() && holds(body, c); });
    if (present.empty())
        return preferred;
    if (present.size() == 1)
        return present.front();
    // Several: the first, in that order, that gives every line as many
    // fields and reads every quote as a quote; else the first that gives
    // every line as many fields; else the one that gives the most lines one count.
    std::vector<std::map<int, qsizetype>> counts(present.size());
    std::transform(present.begin(), present.end(), counts.begin(), [&](char16_t c) { return fieldCounts(body, c); });
    for (std::size_t i = 0; i < present.size(); ++i)
        if (even(counts[i]) && !hasStrayQuote(body, present[i]))
            return present[i];
    for (std::size_t i = 0; i < present.size(); ++i)
        if (even(counts[i]))
            return present[i];
    char16_t best = present.front();
    qsizetype bestAgreeing = -1;
    for (std::size_t i = 0; i < present.size(); ++i) {
        qsizetype agreeing = 0;
        for (const auto &[fields, lines] : counts[i])
            if (fields > 1)
                agreeing = std::max(agreeing, lines);
        if (agreeing > bestAgreeing) {
            best = present[i];
            bestAgreeing = agreeing;
        }
    }
    return best;
}

template <class View>
Format detectIn(View input, QChar preferred)
{
    const qsizetype start = input.startsWith(ByteOrderMark) ? 1 : 0;
    if (const auto hinted = separatorHint(input, start))
        return *hinted;
    const View body = input.sliced(start);
    const QChar separator = separatorOf(body, preferred);
    if (separator == u',' && preferred != u',') {
        // Outside a .csv a comma between digits may be a decimal comma or a
        // thousands' one, as spreadsheets show numbers: lines of nothing but
        // numbers are never taken apart at their commas, and a comma parts
        // columns only where it parts every line alike. Else "1,5" beside "2"
        // would become the two integers 1 and 5.
        if (const auto spaced = numbersApart(body))
            return {preferred, *spaced, start};
        if (!even(fieldCounts(body, separator)))
            return {preferred, false, start};
    }
    if (separator == preferred && !holds(body, preferred.unicode()))
        return {preferred, isSpacedNumbers(body), start};
    return {separator, false, start};
}

} // namespace

Format detect(QStringView input, QChar preferred)
{
    return detectIn(input, preferred);
}

Format detect(QLatin1StringView input, QChar preferred)
{
    return detectIn(input, preferred);
}

} // namespace DelimitedText
