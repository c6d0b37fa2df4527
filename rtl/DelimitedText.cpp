#include "rtl/DelimitedText.h"

#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"

#include <QSize>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace DelimitedText {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar ByteOrderMark = QChar(0xFEFF);
constexpr QLatin1StringView SepHint("sep=");

[[nodiscard]] bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// "sep=" at the start of the text, in any case, as spreadsheets take it.
template <class View>
[[nodiscard]] bool isSepHint(View text)
{
    if (text.size() < SepHint.size())
        return false;
    for (qsizetype i = 0; i < SepHint.size(); ++i)
        if (QChar(text[i]).toLower() != QChar(SepHint[i]))
            return false;
    return true;
}

// How much of the text the line end at `i` takes: CR LF is one line end.
template <class View>
[[nodiscard]] qsizetype lineEndLength(View text, qsizetype i)
{
    return QChar(text[i]) == u'\r' && i + 1 < text.size() && QChar(text[i + 1]) == u'\n' ? 2 : 1;
}

// A field's text: a piece of the input where it can be, a copy only where the
// field is pieced together (a doubled quote, text after a closing quote).
template <class View>
class Field
{
public:
    explicit Field(View input)
        : input_(input)
    {
    }

    void append(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        if (!copied_) {
            if (begin_ == end_) {
                begin_ = from;
                end_ = to;
                return;
            }
            if (end_ == from) {
                end_ = to;
                return;
            }
            copy_ += input_.sliced(begin_, end_ - begin_);
            copied_ = true;
        }
        copy_ += input_.sliced(from, to - from);
    }
    // A field that is a plain number, read as such.
    void setNumber(std::int32_t number) { number_ = number; }

    // Hands the field to `take`: its number, or its text as a piece of the
    // input or as the copy.
    template <class Take>
    void visit(Take take) const
    {
        if (number_)
            take(*number_);
        else if (copied_)
            take(QStringView(copy_));
        else
            take(input_.sliced(begin_, end_ - begin_));
    }
    [[nodiscard]] bool isEmpty() const { return !number_ && (copied_ ? copy_.isEmpty() : begin_ == end_); }
    void clear()
    {
        begin_ = end_ = 0;
        if (copied_) // a million fields go through here
            copy_.clear();
        copied_ = false;
        number_.reset();
    }

private:
    View input_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    QString copy_;
    bool copied_ = false;
    std::optional<std::int32_t> number_;
};

// Reads a quoted field's text from just after its opening quote, its doubled
// quotes taken as one; returns where its closing quote is, or the text's end.
template <class View>
qsizetype readQuoted(View text, qsizetype i, Field<View> &field)
{
    qsizetype from = i;
    for (; i < text.size(); ++i) {
        if (QChar(text[i]) != Quote)
            continue;
        if (i + 1 < text.size() && QChar(text[i + 1]) == Quote) {
            field.append(from, i + 1);
            from = ++i + 1;
        } else {
            break;
        }
    }
    field.append(from, i);
    return i;
}

// Where an unquoted field that starts at `i` ends: at the next separator or
// line end. With `number` given, a field that is a plain number (as
// the cell store keeps it) is read into it on the way, so that the million
// numbers of a large block are not walked over twice.
template <class View>
qsizetype unquotedEnd(View text, qsizetype i, QChar separator, std::optional<std::int32_t> *number)
{
    const qsizetype from = i;
    const bool negative = QChar(text[i]) == u'-';
    bool digitsOnly = true;
    std::uint64_t magnitude = 0; // wraps harmlessly past ten digits, which are refused
    // Digits and letters lie above every separator and line end: one
    // comparison a character for most of them.
    const char16_t above = std::max(separator.unicode(), u'\r');
    for (i += negative ? 1 : 0; i < text.size(); ++i) {
        const char16_t c = QChar(text[i]).unicode();
        if (c >= u'0' && c <= u'9') {
            magnitude = magnitude * 10 + (c - u'0');
            continue;
        }
        if (c <= above && (c == separator.unicode() || isLineEnd(c)))
            break;
        digitsOnly = false;
    }
    const qsizetype digits = i - from - (negative ? 1 : 0);
    if (number != nullptr && digitsOnly)
        *number = plainDecimal(negative, digits, digits > 0 && QChar(text[i - digits]) == u'0', magnitude);
    return i;
}

// Reads an unquoted field from `i`, or the rest of one after its closing
// quote; returns where it ends.
template <class View>
qsizetype readUnquoted(View text, qsizetype i, QChar separator, Field<View> &field, bool fieldStart)
{
    std::optional<std::int32_t> number;
    const qsizetype end = unquotedEnd(text, i, separator, fieldStart ? &number : nullptr);
    if (number)
        field.setNumber(*number);
    else
        field.append(i, end);
    return end;
}

// Walks the text from the format's start field by field, handing each to
// `take(column, row, text)`, a plain number as such. Returns false as soon as
// a row or a column beyond the limits turns up. Spaced, a run of spaces parts
// two fields, and spaces before or after a line's fields make none.
template <class View, class Take>
bool readFields(View text, const Format &format, int maxRows, int maxColumns, Take take)
{
    const QChar separator = format.separator;
    const bool spaced = format.spaced;
    Field<View> field(text);
    bool started = false;
    int row = 0;
    int column = 0;
    const auto endField = [&] {
        if (column == maxColumns || row == maxRows)
            return false;
        field.visit([&](auto piece) { take(column, row, piece); });
        ++column;
        field.clear();
        started = false;
        return true;
    };
    const auto endRow = [&] {
        if (!(spaced && !started && column > 0) && !endField())
            return false;
        ++row;
        column = 0;
        return true;
    };
    const QChar fieldEnd = spaced ? QChar(u' ') : separator;
    for (qsizetype i = format.start; i < text.size(); ++i) {
        const QChar c = text[i];
        bool fits = true;
        if (spaced && c == u' ') {
            fits = !started || endField();
        } else if (c == Quote && !started) {
            started = true;
            i = readQuoted(text, i + 1, field);
        } else if (c == separator) {
            fits = endField();
        } else if (isLineEnd(c)) {
            i += lineEndLength(text, i) - 1;
            fits = endRow();
        } else {
            i = readUnquoted(text, i, fieldEnd, field, !started) - 1;
            started = true;
        }
        if (!fits)
            return false;
    }
    // The last row, unless the text ended with its line end.
    if (started || column > 0 || !field.isEmpty())
        return endRow();
    return true;
}

// The separators detect() chooses from, in the order it prefers them.
constexpr std::array<char16_t, 3> Separators = {u'\t', u';', u','};

template <class View>
[[nodiscard]] bool holds(View text, char16_t c)
{
    if constexpr (std::is_same_v<View, QLatin1StringView>)
        return std::memchr(text.data(), c, static_cast<std::size_t>(text.size())) != nullptr;
    else
        return text.contains(QChar(c));
}

// How many lines have each number of fields, read as the reader reads them;
// lines holding nothing are left out.
template <class View>
std::map<int, qsizetype> fieldCounts(View text, QChar separator)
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
    (void)readFields(text, Format{separator, false, 0}, unlimited, unlimited, [&](int column, int at, auto piece) {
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
[[nodiscard]] int spacedNumbersOnLine(View text, qsizetype &i)
{
    // No number a tool prints is longer; a long run is no matrix of numbers.
    constexpr qsizetype longest = 64;
    int numbers = 0;
    for (;;) {
        while (i < text.size() && QChar(text[i]) == u' ')
            ++i;
        if (i == text.size() || isLineEnd(text[i]))
            return numbers;
        const qsizetype from = i;
        while (i < text.size() && QChar(text[i]) != u' ' && !isLineEnd(text[i]))
            if (++i - from > longest)
                return -1;
        if (DisplayedNumber::read(text.sliced(from, i - from)).kind == DisplayedNumber::Kind::None)
            return -1;
        ++numbers;
    }
}

// Every line that holds anything holds two or more numbers apart by spaces,
// and some line does.
template <class View>
[[nodiscard]] bool isSpacedNumbers(View text)
{
    bool any = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const int numbers = spacedNumbersOnLine(text, i);
        if (numbers == 1 || numbers < 0)
            return false;
        any = any || numbers > 1;
        i += i < text.size() ? lineEndLength(text, i) : 1;
    }
    return any;
}

// "sep=X" alone on the first line, in any case and with spaces after it: the
// separator, and where the cells start.
template <class View>
[[nodiscard]] std::optional<Format> separatorHint(View text, qsizetype from)
{
    const qsizetype at = from + SepHint.size();
    if (text.size() <= at || !isSepHint(text.sliced(from)))
        return std::nullopt;
    const QChar separator = text[at];
    // What could start a field, a number or a line parts no fields.
    if (separator == Quote || separator == u'-' || separator.isDigit() || isLineEnd(separator))
        return std::nullopt;
    qsizetype next = at + 1;
    while (next < text.size() && QChar(text[next]) == u' ')
        ++next;
    if (next < text.size() && !isLineEnd(text[next]))
        return std::nullopt;
    if (next < text.size())
        next += lineEndLength(text, next);
    return Format{separator, false, next};
}

// Whether a quote stands inside an unquoted field when the text is read with
// `separator`: where it does, the reader would take quoted text apart, so a
// separator under which every quote opens or closes a field reads it better.
template <class View>
[[nodiscard]] bool hasStrayQuote(View text, QChar separator)
{
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == separator || isLineEnd(c)) {
            fieldStart = true;
            continue;
        }
        if (c == Quote) {
            if (!fieldStart)
                return true;
            // As readQuoted() reads it: to the closing quote, doubled ones inside.
            for (++i; i < text.size() && !(QChar(text[i]) == Quote && !(i + 1 < text.size() && QChar(text[i + 1]) == Quote)); ++i)
                i += QChar(text[i]) == Quote ? 1 : 0;
        }
        fieldStart = false;
    }
    return false;
}

// Every line that holds anything holds only numbers as the reader of shown
// numbers reads them, apart by spaces: whether every such line holds two or
// more, when so.
template <class View>
[[nodiscard]] std::optional<bool> numbersApart(View text)
{
    bool any = false;
    bool spaced = true;
    qsizetype i = 0;
    while (i < text.size()) {
        int numbers = 0;
        for (;;) {
            while (i < text.size() && QChar(text[i]) == u' ')
                ++i;
            if (i == text.size() || isLineEnd(text[i]))
                break;
            const qsizetype from = i;
            while (i < text.size() && QChar(text[i]) != u' ' && !isLineEnd(text[i]))
                ++i;
            if (DisplayedNumber::read(text.sliced(from, i - from)).kind == DisplayedNumber::Kind::None)
                return std::nullopt;
            ++numbers;
        }
        if (numbers > 0) {
            any = true;
            spaced = spaced && numbers > 1;
        }
        i += i < text.size() ? lineEndLength(text, i) : 1;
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
    // Most texts hold one separator or none, found by a quick look for each.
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
Format detectIn(View text, QChar preferred)
{
    const qsizetype start = text.startsWith(ByteOrderMark) ? 1 : 0;
    if (const auto hinted = separatorHint(text, start))
        return *hinted;
    const View body = text.sliced(start);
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

// A guess at the block's shape from its first line: the line's fields, and as
// many rows as lines that long would make of the text.
template <class View>
QSize guessShape(View text, const Format &format, int maxRows, int maxColumns)
{
    const QChar separator = format.spaced ? QChar(u' ') : format.separator;
    int columns = 1;
    qsizetype i = format.start;
    for (; i < text.size() && !isLineEnd(text[i]); ++i)
        columns += QChar(text[i]) == separator ? 1 : 0;
    const qsizetype lineLength = i - format.start + 1;
    const qsizetype rows = text.size() / lineLength + 1;
    return {std::min(columns, maxColumns), static_cast<int>(std::min<qsizetype>(rows, maxRows))};
}

// One walk over the text. The block's room is made beforehand from a guess at
// its shape and doubled whenever a row or column falls outside it, so that a
// large block is not moved about row by row. A text past the limits is found
// out as soon as the walk gets there, before the rest is looked at.
template <class View>
BlockRead parseView(View text, const Format &format, int maxRows, int maxColumns)
{
    if (maxRows <= 0 || maxColumns <= 0)
        return {{}, text.size() > format.start};
    BlockRead parsed;
    CellStore &cells = parsed.block.cells;
    int rows = 0;
    int columns = 0;
    const QSize guess = guessShape(text, format, maxRows, maxColumns);
    int roomRows = guess.height();
    int roomColumns = guess.width();
    cells.reserve(roomColumns, roomRows);
    const bool fits = readFields(text, format, maxRows, maxColumns, [&](int column, int row, auto field) {
        rows = row + 1;
        columns = std::max(columns, column + 1);
        if (row >= roomRows || column >= roomColumns) {
            roomRows = row < roomRows ? roomRows : std::min(std::max(2 * roomRows, row + 1), maxRows);
            roomColumns = column < roomColumns ? roomColumns : std::min(std::max(2 * roomColumns, column + 1), maxColumns);
            cells.reserve(roomColumns, roomRows);
        }
        if constexpr (std::is_same_v<decltype(field), std::int32_t>)
            cells.setNumber(column, row, field);
        else
            cells.setText(column, row, field);
    });
    if (!fits)
        return {{}, true};
    parsed.block.columns = columns;
    parsed.block.rows = rows;
    return parsed;
}

} // namespace

Format detect(QStringView text, QChar preferred)
{
    return detectIn(text, preferred);
}

Format detect(QLatin1StringView text, QChar preferred)
{
    return detectIn(text, preferred);
}

BlockRead parse(QStringView text, QChar separator, int maxRows, int maxColumns)
{
    return parseView(text, Format{separator, false, text.startsWith(ByteOrderMark) ? 1 : 0}, maxRows, maxColumns);
}

BlockRead parse(QLatin1StringView text, QChar separator, int maxRows, int maxColumns)
{
    return parseView(text, Format{separator, false, 0}, maxRows, maxColumns);
}

BlockRead parse(QStringView text, const Format &format, int maxRows, int maxColumns)
{
    return parseView(text, format, maxRows, maxColumns);
}

BlockRead parse(QLatin1StringView text, const Format &format, int maxRows, int maxColumns)
{
    return parseView(text, format, maxRows, maxColumns);
}

QByteArray write(const CellStore &cells, QRect area, char separator, std::string_view lineEnd)
{
    if (cells.textCharacters(area) > MostWritten)
        throw Exception(QStringLiteral("В ячейках больше %1 млн символов текста: столько за один раз не записать. "
                                       "Очистите или сократите ячейки с длинным текстом")
                            .arg(MostWritten / 1000000));
    QByteArray text;
    // Most cells are numbers: eleven characters at most, and a separator.
    const auto rows = static_cast<qsizetype>(area.height());
    text.reserve(rows * area.width() * 8 + rows * 2);
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int column = area.left(); column <= area.right(); ++column) {
            if (column > area.left())
                text += separator;
            if (const auto number = cells.plainNumber(column, row)) {
                std::array<char, 16> digits{};
                const auto written = std::to_chars(digits.begin(), digits.end(), *number);
                text.append(digits.data(), written.ptr - digits.data());
                continue;
            }
            const QString field = cells.text(column, row);
            // At the very start, a mark would be taken for the text's
            // byte-order mark, "sep=" for a separator hint; in a single
            // column, spaces for the parting of numbers.
            const bool needsQuotes = (text.isEmpty() && (field.startsWith(ByteOrderMark) || isSepHint(QStringView(field))))
                                     || (area.width() == 1 && field.contains(u' '))
                                     || std::any_of(field.begin(), field.end(), [](QChar c) {
                                            return c == u'\t' || c == u',' || c == u';' || c == Quote || isLineEnd(c);
                                        });
            if (needsQuotes) {
                QString doubled = field;
                doubled.replace(Quote, QStringLiteral("\"\""));
                text += '"' + doubled.toUtf8() + '"';
            } else {
                text += field.toUtf8();
            }
        }
        text.append(lineEnd.data(), static_cast<qsizetype>(lineEnd.size()));
    }
    return text;
}

// Eight bytes at a time: 64 MiB are looked over in a few milliseconds.
bool isPlainAscii(const QByteArray &bytes)
{
    constexpr std::uint64_t high = 0x8080808080808080U;
    constexpr std::uint64_t ones = 0x0101010101010101U;
    const char *const data = bytes.constData();
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        // A high bit, or (with none) a zero byte.
        if ((word & high) != 0 || ((word - ones) & ~word & high) != 0)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(data[i]) - 1U >= 0x7FU)
            return false;
    return true;
}

} // namespace DelimitedText
