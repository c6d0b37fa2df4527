#include "rtl/GnumericTable.h"

#include "rtl/SheetValue.h"

#include <QRect>
#include <QString>

#include <libxml/xmlreader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace GnumericTable {

namespace {

// --- Formats -----------------------------------------------------------------

// What each section of a format shows of a number: its digits (rounded
// perhaps, coloured, grouped), or something else.
struct NumberFormat
{
    std::array<bool, 3> showsDigits{true, true, true};
    int sections = 1;
    // "General" (or nothing): a cell's own ValueFormat then says how it shows.
    bool general = true;
};

enum class Sign
{
    Positive,
    Negative,
    Zero,
};

// The sign gnumeric's number text says: "-0" and "0.0" are zero.
[[nodiscard]] Sign signOf(std::string_view value)
{
    const std::size_t exponent = value.find_first_of("eE");
    const std::string_view mantissa = value.substr(0, exponent);
    if (mantissa.find_first_of("123456789") == std::string_view::npos)
        return Sign::Zero;
    return mantissa.starts_with('-') ? Sign::Negative : Sign::Positive;
}

[[nodiscard]] bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// Whether UTF-8 text holds a currency sign ($, ₽, €, ...).
[[nodiscard]] bool holdsCurrencySign(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Symbol_Currency; });
}

// The length of the UTF-8 character starting at `at`, within `text`.
[[nodiscard]] std::size_t characterLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - at);
}

struct Section
{
    bool digits = false;
    // A date, time, percent or currency, or a condition choosing the section.
    bool other = false;
};

// What is in brackets: a colour, a locale, a currency, elapsed time, a condition.
void readBracket(std::string_view inside, Section &section)
{
    if (inside.starts_with('$')) {
        // [$₽-419] is a currency; [$-419] a locale alone.
        const std::string_view symbol = inside.substr(1, inside.find('-') == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : inside.find('-') - 1);
        section.other = section.other || !symbol.empty();
        return;
    }
    if (inside.starts_with('<') || inside.starts_with('>') || inside.starts_with('=')) {
        section.other = true;
        return;
    }
    // [h], [mm], [ss]: elapsed time.
    if (!inside.empty() && std::all_of(inside.begin(), inside.end(), [&inside](char c) {
            return (c == 'h' || c == 'H' || c == 'm' || c == 'M' || c == 's' || c == 'S')
                   && (c | 0x20) == (inside.front() | 0x20);
        }))
        section.other = true;
    // Colours ([Red], [Color10]) and number systems ([DBNum1]) change no digit.
}

// Where what opens at `at` closes with `close`, or the format's end.
[[nodiscard]] std::size_t closing(std::string_view format, std::size_t at, char close)
{
    const std::size_t found = format.find(close, at + 1);
    return found == std::string_view::npos ? format.size() : found;
}

// A character outside quotes: a digit's place, a sign of a date, time,
// percent or currency, or a literal; where the next token starts.
std::size_t readCharacter(std::string_view format, std::size_t at, Section &section)
{
    const char c = format[at];
    if (c == '0' || c == '#' || c == '?') {
        section.digits = true;
        return at + 1;
    }
    if (c == 'E' || c == 'e') {
        // An exponent; else the era's year.
        if (at + 1 < format.size() && (format[at + 1] == '+' || format[at + 1] == '-'))
            return at + 2;
        section.other = true;
        return at + 1;
    }
    // Percent, dollar; days, months, minutes, years, hours, seconds, AM/PM, eras, Buddhist years.
    if (std::string_view("%$dDmMyYhHsSaAgGbB").find(c) != std::string_view::npos) {
        section.other = true;
        return at + 1;
    }
    const std::size_t length = characterLength(format, at);
    if (static_cast<unsigned char>(c) >= 0x80 && holdsCurrencySign(format.substr(at, length)))
        section.other = true;
    return at + length;
}

// The token of a format at `at`; where the next one starts.
std::size_t readToken(std::string_view format, std::size_t at, Section &section)
{
    switch (format[at]) {
    case '"': {
        const std::size_t end = closing(format, at, '"');
        if (holdsCurrencySign(format.substr(at + 1, end - at - 1)))
            section.other = true;
        return end + 1;
    }
    case '[': {
        const std::size_t end = closing(format, at, ']');
        readBracket(format.substr(at + 1, end - at - 1), section);
        return end + 1;
    }
    case '\\':
    case '_':
    case '*': {
        // An escaped character is shown, a spacing or fill character is not.
        if (at + 1 >= format.size())
            return at + 1;
        const std::size_t length = characterLength(format, at + 1);
        if (format[at] == '\\' && holdsCurrencySign(format.substr(at + 1, length)))
            section.other = true;
        return at + 1 + length;
    }
    default:
        break;
    }
    if (equalsIgnoringCase(format.substr(at, 7), "general")) {
        section.digits = true;
        return at + 7;
    }
    return readCharacter(format, at, section);
}

// One section of a format, outside the quotes and escapes that hold literal text.
Section readSection(std::string_view format)
{
    Section section;
    for (std::size_t at = 0; at < format.size();)
        at = readToken(format, at, section);
    return section;
}

// A format's sections, split at the semicolons outside quotes, escapes and brackets.
[[nodiscard]] std::vector<std::string_view> sectionsOf(std::string_view format)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t at = 0; at < format.size(); ++at) {
        const char c = format[at];
        if (c == '"' || c == '[') {
            const std::size_t close = format.find(c == '"' ? '"' : ']', at + 1);
            at = close == std::string_view::npos ? format.size() - 1 : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;
        } else if (c == ';') {
            sections.push_back(format.substr(start, at - start));
            start = at + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

[[nodiscard]] NumberFormat classify(std::string_view format)
{
    NumberFormat classified;
    if (format.empty())
        return classified;
    const std::vector<std::string_view> sections = sectionsOf(format);
    classified.general = format.empty() || equalsIgnoringCase(format, "general");
    // A fourth section is for text.
    classified.sections = static_cast<int>(std::min<std::size_t>(sections.size(), 3));
    bool anyOther = false;
    for (int i = 0; i < classified.sections; ++i) {
        const Section section = readSection(sections[static_cast<std::size_t>(i)]);
        anyOther = anyOther || section.other;
        classified.showsDigits[static_cast<std::size_t>(i)] = section.digits && !section.other;
    }
    // A condition picks sections by its own rule; a date in one section
    // makes the others no plain number either.
    if (anyOther)
        classified.showsDigits.fill(false);
    return classified;
}

// Which section shows a number, as Excel and gnumeric pick one.
[[nodiscard]] bool showsDigits(const NumberFormat &format, Sign sign)
{
    if (format.sections == 1 || sign == Sign::Positive || (sign == Sign::Zero && format.sections == 2))
        return format.showsDigits[0];
    return format.showsDigits[sign == Sign::Negative ? 1 : 2];
}

// --- Hidden rows and columns -------------------------------------------------

// The hidden positions of one axis of the range, as runs: a run's Count may
// say a billion, and costs no more than one.
class HiddenRuns
{
public:
    void add(std::int64_t from, std::int64_t count, std::int64_t size)
    {
        const std::int64_t to = std::min(from + count, size);
        from = std::max<std::int64_t>(from, 0);
        if (from < to)
            runs_.emplace_back(from, to);
    }
    // Sorts and joins the runs; then they can be asked about.
    void finish()
    {
        std::sort(runs_.begin(), runs_.end());
        std::vector<std::pair<std::int64_t, std::int64_t>> joined;
        for (const auto &run : runs_) {
            if (!joined.empty() && run.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, run.second);
            else
                joined.push_back(run);
        }
        runs_ = std::move(joined);
        before_.assign(runs_.size(), 0);
        std::int64_t hidden = 0;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            before_[i] = hidden;
            hidden += runs_[i].second - runs_[i].first;
        }
        total_ = hidden;
    }
    [[nodiscard]] std::int64_t total() const { return total_; }

    // The visible index of `position`, or -1 where it is hidden.
    [[nodiscard]] std::int64_t visible(std::int64_t position) const
    {
        if (runs_.empty())
            return position;
        const std::size_t run = runAtOrBefore(position);
        if (run == npos)
            return position;
        if (position < runs_[run].second)
            return -1;
        return position - before_[run] - (runs_[run].second - runs_[run].first);
    }
    // The visible indexes of the positions from..to - 1 that are visible: [first, last).
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> visibleSpan(std::int64_t from, std::int64_t to) const
    {
        return {visibleBefore(from), visibleBefore(to)};
    }

private:
    static constexpr std::size_t npos = ~std::size_t{0};

    // How many visible positions lie before `position`.
    [[nodiscard]] std::int64_t visibleBefore(std::int64_t position) const
    {
        const std::size_t run = runAtOrBefore(position);
        if (run == npos)
            return position;
        const std::int64_t hidden = before_[run] + std::min(position, runs_[run].second) - runs_[run].first;
        return position - hidden;
    }
    [[nodiscard]] std::size_t runAtOrBefore(std::int64_t position) const
    {
        const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                            [](std::int64_t p, const auto &run) { return p < run.first; });
        return after == runs_.begin() ? npos : static_cast<std::size_t>(after - runs_.begin() - 1);
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> runs_;
    std::vector<std::int64_t> before_;
    std::int64_t total_ = 0;
};

// --- The document --------------------------------------------------------------

constexpr std::string_view GnumericNamespace = "http://www.gnumeric.org/v10.dtd";

// gnumeric's value types.
enum ValueType
{
    Empty = 10,
    Boolean = 20,
    Integer = 30,
    Float = 40,
    Error = 50,
    String = 60,
    CellRange = 70,
    Array = 80,
};

struct Refused
{
    SheetRefusal refusal;
};

[[nodiscard]] std::string_view textOf(const xmlChar *text)
{
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char *>(text));
}

// An attribute as gnumeric writes an integer; Damaged where it is none.
[[nodiscard]] std::int64_t integerOf(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<int>::max()
        || value < std::numeric_limits<int>::min())
        throw Refused{SheetRefusal::Damaged};
    return value;
}

[[nodiscard]] std::int64_t nonNegative(std::string_view text)
{
    const std::int64_t value = integerOf(text);
    if (value < 0)
        throw Refused{SheetRefusal::Damaged};
    return value;
}

// "F8:G9" (or "F8"), as gnumeric writes a merge, from 0.
[[nodiscard]] QRect rangeOf(std::string_view text)
{
    const auto cellAt = [](std::string_view &rest) {
        std::int64_t column = 0;
        std::size_t at = 0;
        for (; at < rest.size() && rest[at] >= 'A' && rest[at] <= 'Z' && column <= std::numeric_limits<int>::max();
             ++at)
            column = column * 26 + (rest[at] - 'A' + 1);
        const std::size_t digits = at;
        std::int64_t row = 0;
        for (; at < rest.size() && rest[at] >= '0' && rest[at] <= '9' && row <= std::numeric_limits<int>::max(); ++at)
            row = row * 10 + (rest[at] - '0');
        if (digits == 0 || at == digits || row == 0 || column > std::numeric_limits<int>::max()
            || row > std::numeric_limits<int>::max())
            throw Refused{SheetRefusal::Damaged};
        rest.remove_prefix(at);
        return QPoint(static_cast<int>(column - 1), static_cast<int>(row - 1));
    };
    std::string_view rest = text;
    const QPoint first = cellAt(rest);
    QPoint last = first;
    if (rest.starts_with(':')) {
        rest.remove_prefix(1);
        last = cellAt(rest);
    }
    if (!rest.empty() || last.x() < first.x() || last.y() < first.y())
        throw Refused{SheetRefusal::Damaged};
    return {first, last};
}

struct FreeReader
{
    void operator()(xmlTextReader *reader) const { xmlFreeTextReader(reader); }
};

// The bytes handed to libxml2 a chunk at a time, counted for the progress
// bar, which can stop the read between any two chunks.
struct Source
{
    QByteArrayView bytes;
    qsizetype at = 0;
    SheetProgress *progress = nullptr;
    bool cancelled = false;

    static int read(void *context, char *buffer, int length)
    {
        auto *source = static_cast<Source *>(context);
        if (source->progress->cancelled.load(std::memory_order_relaxed)) {
            source->cancelled = true;
            return -1;
        }
        const qsizetype count = std::min<qsizetype>(length, source->bytes.size() - source->at);
        if (count > 0)
            std::memcpy(buffer, source->bytes.data() + source->at, static_cast<std::size_t>(count));
        source->at += count;
        source->progress->done.store(source->at, std::memory_order_relaxed);
        return static_cast<int>(count);
    }
};

// Where each place of the copied range lands in the block: its hidden rows
// and columns left out, a merge's value in the first of its places the user
// sees and the places it covers empty; and each place's style.
class Layout
{
public:
    // A style's rectangle of the range (inclusive corners) and its format.
    struct Region
    {
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t right = 0;
        std::int64_t bottom = 0;
        std::uint32_t format = 0;
    };
    // Where a cell lands, and its style's format.
    struct Landing
    {
        QPoint at;
        std::uint32_t format = 0;
    };
    static constexpr std::uint32_t MostFormats = (std::uint32_t{1} << 30U) - 1;

    void setSize(std::int64_t columns, std::int64_t rows)
    {
        columns_ = columns;
        rows_ = rows;
    }
    void hideColumns(std::int64_t from, std::int64_t count) { hiddenColumns_.add(from, count, columns_); }
    void hideRows(std::int64_t from, std::int64_t count) { hiddenRows_.add(from, count, rows_); }
    void addRegion(const Region &region) { regions_.push_back(region); }
    void addMerge(QRect merge) { merges_.push_back(merge); }

    [[nodiscard]] int hiddenColumns() const { return static_cast<int>(hiddenColumns_.total()); }
    [[nodiscard]] int hiddenRows() const { return static_cast<int>(hiddenRows_.total()); }
    [[nodiscard]] int visibleColumns() const { return visibleColumns_; }
    [[nodiscard]] int visibleRows() const { return visibleRows_; }

    // Once the rows and columns are known: whether the visible ones fit the
    // limits, and if they do, what each place holds before any cell comes.
    [[nodiscard]] bool plan(const SheetLimits &limits)
    {
        hiddenColumns_.finish();
        hiddenRows_.finish();
        const std::int64_t columns = columns_ - hiddenColumns_.total();
        const std::int64_t rows = rows_ - hiddenRows_.total();
        if (columns > limits.maxColumns || rows > limits.maxRows)
            return false;
        visibleColumns_ = static_cast<int>(columns);
        visibleRows_ = static_cast<int>(rows);
        places_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
        // gnumeric's regions tile the range and its merges never overlap: each
        // place is painted twice at most. Overlapping ones could paint the same
        // places over and over.
        budget_ = 2 * places_.size();
        for (const Region &region : regions_)
            paint(visibleRect(region.left, region.top, region.right, region.bottom),
                  [format = region.format](Place &place) { place = (place & ~StyleBits) | format; });
        for (const QRect &merge : merges_) {
            const QRect area = visibleRect(merge.left(), merge.top(), merge.right(), merge.bottom());
            if (area.isEmpty())
                continue;
            paint(area, [](Place &place) { place |= Covered; });
            // The value shows in the first place of the merge the user sees;
            // where its own place is hidden, that place is kept for it alone.
            if (hiddenColumns_.visible(merge.left()) < 0 || hiddenRows_.visible(merge.top()) < 0)
                landings_.emplace(key(merge.left(), merge.top()), area.topLeft());
            else
                placeAt(area.left(), area.top()) &= ~Covered;
        }
        regions_ = {};
        merges_ = {};
        // Arrays never overlap either.
        budget_ = places_.size();
        return true;
    }

    // Where the cell at (column, row) of the range lands, taking its place:
    // nowhere where it is hidden or a merge covers it. Damaged outside the
    // range, or where a cell was put already.
    [[nodiscard]] std::optional<Landing> take(std::int64_t column, std::int64_t row)
    {
        if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
            throw Refused{SheetRefusal::Damaged};
        // Cells come row by row.
        if (row != lastRow_) {
            lastRow_ = row;
            lastVisibleRow_ = hiddenRows_.visible(row);
        }
        const std::int64_t visibleColumn = hiddenColumns_.visible(column);
        QPoint at;
        if (lastVisibleRow_ >= 0 && visibleColumn >= 0) {
            at = QPoint(static_cast<int>(visibleColumn), static_cast<int>(lastVisibleRow_));
            if ((placeAt(at.x(), at.y()) & Covered) != 0)
                return std::nullopt;
        } else {
            // Hidden, unless it holds a merge's value that shows where the merge does.
            const auto landing = landings_.empty() ? landings_.end() : landings_.find(key(column, row));
            if (landing == landings_.end())
                return std::nullopt;
            at = landing->second;
        }
        Place &place = placeAt(at.x(), at.y());
        if ((place & Taken) != 0)
            throw Refused{SheetRefusal::Damaged};
        place |= Taken;
        return Landing{at, place & StyleBits};
    }

    // An array formula's corner alone is written; the array shows wherever it
    // spreads, its values nowhere in the document: its places not taken yet.
    void spread(std::int64_t column, std::int64_t row, std::int64_t columns, std::int64_t rows,
                std::vector<QPoint> &places)
    {
        if (columns == 0 || rows == 0)
            throw Refused{SheetRefusal::Damaged};
        const QRect area = visibleRect(column, row, column + columns - 1, row + rows - 1);
        spend(area);
        for (int r = area.top(); r <= area.bottom(); ++r) {
            for (int c = area.left(); c <= area.right(); ++c) {
                Place &place = placeAt(c, r);
                if ((place & (Covered | Taken)) == 0) {
                    place |= Taken;
                    places.emplace_back(c, r);
                }
            }
        }
    }

private:
    // A place's word: its style's format, whether a merge covers it, whether
    // a cell was put there.
    using Place = std::uint32_t;
    static constexpr Place Covered = Place{1} << 31U;
    static constexpr Place Taken = Place{1} << 30U;
    static constexpr Place StyleBits = MostFormats;

    // Where a run of positions lands: its visible span, from..to - 1.
    [[nodiscard]] static std::pair<std::int64_t, std::int64_t> spanOf(const HiddenRuns &hidden, std::int64_t from,
                                                                      std::int64_t to, std::int64_t size)
    {
        return hidden.visibleSpan(std::clamp<std::int64_t>(from, 0, size), std::clamp<std::int64_t>(to, 0, size));
    }
    // The visible part of a rectangle of the range (inclusive corners), as the
    // block's rows and columns: empty where all of it is hidden or outside.
    [[nodiscard]] QRect visibleRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) const
    {
        const auto [firstColumn, endColumn] = spanOf(hiddenColumns_, left, right + 1, columns_);
        const auto [firstRow, endRow] = spanOf(hiddenRows_, top, bottom + 1, rows_);
        if (firstColumn >= endColumn || firstRow >= endRow)
            return {};
        return {QPoint(static_cast<int>(firstColumn), static_cast<int>(firstRow)),
                QPoint(static_cast<int>(endColumn - 1), static_cast<int>(endRow - 1))};
    }
    void spend(QRect area)
    {
        const std::size_t cost = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height());
        if (cost > budget_)
            throw Refused{SheetRefusal::Damaged};
        budget_ -= cost;
    }
    template <class Mark>
    void paint(QRect area, Mark mark)
    {
        spend(area);
        for (int row = area.top(); row <= area.bottom(); ++row)
            for (int column = area.left(); column <= area.right(); ++column)
                mark(placeAt(column, row));
    }
    [[nodiscard]] Place &placeAt(int column, int row)
    {
        return places_[static_cast<std::size_t>(row) * static_cast<std::size_t>(visibleColumns_)
                       + static_cast<std::size_t>(column)];
    }
    [[nodiscard]] static std::int64_t key(std::int64_t column, std::int64_t row) { return (row << 32) | column; }

    std::int64_t columns_ = 0;
    std::int64_t rows_ = 0;
    HiddenRuns hiddenColumns_;
    HiddenRuns hiddenRows_;
    std::vector<Region> regions_;
    std::vector<QRect> merges_;

    int visibleColumns_ = 0;
    int visibleRows_ = 0;
    std::vector<Place> places_;
    // Merges whose first place is hidden: where their value lands instead.
    std::unordered_map<std::int64_t, QPoint> landings_;
    // Places still to be painted or spread over.
    std::size_t budget_ = 0;
    std::int64_t lastRow_ = -1;
    std::int64_t lastVisibleRow_ = -1;
};

// gnumeric's XML as it streams by: the range's layout first, then its cells
// into the block.
class Reader
{
public:
    Reader(xmlTextReader *reader, const SheetLimits &limits)
        : reader_(reader)
        , limits_(limits)
        , names_{intern("ClipboardRange"), intern("Cell"),        intern("Cells"), intern("ColInfo"),
                 intern("RowInfo"),        intern("StyleRegion"), intern("Style"), intern("Merge")}
        , attributes_{intern("Cols"),     intern("Rows"),      intern("Row"),      intern("Col"),
                      intern("No"),       intern("Count"),     intern("Hidden"),   intern("ValueType"),
                      intern("ValueFormat"), intern("Value"),  intern("startCol"), intern("startRow"),
                      intern("endCol"),   intern("endRow"),    intern("Format"),   intern("BaseCol"),
                      intern("BaseRow")}
    {
        formats_.push_back(NumberFormat{});
    }

    // Reads the whole document; throws Refused.
    SheetBlock read()
    {
        int status = 0;
        while ((status = xmlTextReaderRead(reader_)) == 1) {
            switch (xmlTextReaderNodeType(reader_)) {
            case XML_READER_TYPE_ELEMENT:
                startElement();
                if (block_.read.tooLarge)
                    return std::move(block_);
                break;
            case XML_READER_TYPE_END_ELEMENT:
                endElement();
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                if (inText_)
                    text_ += textOf(xmlTextReaderConstValue(reader_));
                break;
            // gnumeric writes no document type: one could only declare entities.
            case XML_READER_TYPE_DOCUMENT_TYPE:
            case XML_READER_TYPE_ENTITY_REFERENCE:
                throw Refused{SheetRefusal::Damaged};
            default:
                break;
            }
        }
        if (status != 0 || !sized_)
            throw Refused{SheetRefusal::Damaged};
        if (!planned_)
            plan();
        // In rows' order, as the cells came, the places an array spreads over among them.
        const auto byRow = [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); };
        std::vector<QPoint> &elsewhere = block_.shownElsewhere;
        if (!std::is_sorted(elsewhere.begin(), elsewhere.end(), byRow))
            std::sort(elsewhere.begin(), elsewhere.end(), byRow);
        return std::move(block_);
    }

private:
    enum Name
    {
        ClipboardRange,
        Cell,
        Cells,
        ColInfo,
        RowInfo,
        StyleRegion,
        Style,
        Merge,
        Names
    };
    enum Attribute
    {
        ColsAttribute,
        RowsAttribute,
        RowAttribute,
        ColAttribute,
        NoAttribute,
        CountAttribute,
        HiddenAttribute,
        ValueTypeAttribute,
        ValueFormatAttribute,
        ValueAttribute,
        StartColAttribute,
        StartRowAttribute,
        EndColAttribute,
        EndRowAttribute,
        FormatAttribute,
        BaseColAttribute,
        BaseRowAttribute,
        Attributes
    };

    // The parser's own copy of a name: names are then told apart by pointer.
    const xmlChar *intern(const char *name)
    {
        return xmlTextReaderConstString(reader_, reinterpret_cast<const xmlChar *>(name));
    }

    // Which of our names a node of gnumeric's namespace has; Names for any other.
    [[nodiscard]] Name nameOf(const xmlNode *node)
    {
        auto *const found = std::find(names_.begin(), names_.end(), node->name);
        if (found == names_.end() || !inGnumericNamespace(node))
            return Names;
        return static_cast<Name>(found - names_.begin());
    }
    [[nodiscard]] bool inGnumericNamespace(const xmlNode *node)
    {
        if (node->ns == nullptr)
            return false;
        if (node->ns == namespace_)
            return true;
        if (textOf(node->ns->href) != GnumericNamespace)
            return false;
        namespace_ = node->ns;
        return true;
    }

    // The element's attributes of our names, by name.
    void readAttributes(const xmlNode *node)
    {
        found_.fill({});
        for (const xmlAttr *property = node->properties; property != nullptr; property = property->next) {
            auto *const name = std::find(attributes_.begin(), attributes_.end(), property->name);
            if (name == attributes_.end())
                continue;
            // With no document type, which is refused before any element,
            // a value is one text node holding its references resolved, or
            // nothing where it is empty.
            const xmlNode *value = property->children;
            found_[static_cast<std::size_t>(name - attributes_.begin())]
                = value != nullptr ? textOf(value->content) : std::string_view();
        }
    }
    [[nodiscard]] const std::optional<std::string_view> &attribute(Attribute name) const
    {
        return found_[static_cast<std::size_t>(name)];
    }
    [[nodiscard]] std::string_view required(Attribute name) const
    {
        if (!attribute(name))
            throw Refused{SheetRefusal::Damaged};
        return *attribute(name);
    }

    void startElement()
    {
        const xmlNode *node = xmlTextReaderCurrentNode(reader_);
        const int depth = xmlTextReaderDepth(reader_);
        const Name name = nameOf(node);
        if (depth == 0) {
            startRange(name, node);
            return;
        }
        switch (name) {
        case Cell:
            if (depth != cellsDepth_ + 1)
                return;
            readAttributes(node);
            startCell();
            if (xmlTextReaderIsEmptyElement(reader_) == 1)
                endCell();
            break;
        case Cells:
            if (depth == 1 && !planned_) {
                plan();
                cellsDepth_ = depth;
            }
            break;
        case ColInfo:
        case RowInfo:
            readAttributes(node);
            addHidden(name == ColInfo);
            break;
        case StyleRegion:
            readAttributes(node);
            startRegion(depth);
            break;
        case Style:
            if (regionDepth_ >= 0 && depth == regionDepth_ + 1) {
                readAttributes(node);
                region_.format = formatIndex(attribute(FormatAttribute).value_or(std::string_view()));
            }
            break;
        case Merge:
            notPlannedYet();
            if (xmlTextReaderIsEmptyElement(reader_) == 1)
                throw Refused{SheetRefusal::Damaged};
            inText_ = true;
            text_.clear();
            break;
        default:
            break;
        }
    }

    void endElement()
    {
        if (inCell_) {
            // Nothing nests in a cell's text.
            endCell();
            return;
        }
        if (!inText_ && regionDepth_ < 0)
            return;
        switch (nameOf(xmlTextReaderCurrentNode(reader_))) {
        case Merge:
            inText_ = false;
            layout_.addMerge(rangeOf(text_));
            break;
        case StyleRegion:
            if (xmlTextReaderDepth(reader_) == regionDepth_) {
                layout_.addRegion(region_);
                regionDepth_ = -1;
            }
            break;
        default:
            break;
        }
    }

    void startRange(Name name, const xmlNode *node)
    {
        if (name != ClipboardRange)
            throw Refused{SheetRefusal::Damaged};
        readAttributes(node);
        const std::int64_t columns = nonNegative(required(ColsAttribute));
        const std::int64_t rows = nonNegative(required(RowsAttribute));
        if (columns == 0 || rows == 0)
            throw Refused{SheetRefusal::Damaged};
        layout_.setSize(columns, rows);
        baseColumn_ = nonNegative(attribute(BaseColAttribute).value_or("0"));
        baseRow_ = nonNegative(attribute(BaseRowAttribute).value_or("0"));
        sized_ = true;
    }

    // The layout's parts come before the cells, as gnumeric writes them.
    void notPlannedYet() const
    {
        if (planned_)
            throw Refused{SheetRefusal::Damaged};
    }

    // A cell, a column and a row are told by their places on the sheet, a
    // style and a merge by their places in the range.
    void addHidden(bool column)
    {
        notPlannedYet();
        const std::string_view hidden = attribute(HiddenAttribute).value_or(std::string_view());
        if (hidden != "1" && hidden != "true")
            return;
        const std::int64_t from = nonNegative(required(NoAttribute));
        const std::int64_t count = attribute(CountAttribute) ? nonNegative(*attribute(CountAttribute)) : 1;
        if (column)
            layout_.hideColumns(from - baseColumn_, count);
        else
            layout_.hideRows(from - baseRow_, count);
    }

    void startRegion(int depth)
    {
        notPlannedYet();
        region_.left = nonNegative(required(StartColAttribute));
        region_.top = nonNegative(required(StartRowAttribute));
        region_.right = nonNegative(required(EndColAttribute));
        region_.bottom = nonNegative(required(EndRowAttribute));
        region_.format = 0;
        if (region_.right < region_.left || region_.bottom < region_.top)
            throw Refused{SheetRefusal::Damaged};
        regionDepth_ = depth;
    }

    // The format's place among those seen, each told once.
    std::uint32_t formatIndex(std::string_view format)
    {
        const auto known = formatIndexes_.find(std::string(format));
        if (known != formatIndexes_.end())
            return known->second;
        if (formats_.size() >= Layout::MostFormats)
            throw Refused{SheetRefusal::OverLimit};
        const auto index = static_cast<std::uint32_t>(formats_.size());
        formats_.push_back(classify(format));
        formatIndexes_.emplace(format, index);
        return index;
    }

    // At the cells' start: whether the visible block fits, before any cell is read.
    void plan()
    {
        planned_ = true;
        const bool fits = layout_.plan(limits_);
        block_.hiddenColumns = layout_.hiddenColumns();
        block_.hiddenRows = layout_.hiddenRows();
        if (!fits) {
            block_.read.tooLarge = true;
            return;
        }
        CellBlock &cells = block_.read.block;
        cells.columns = layout_.visibleColumns();
        cells.rows = layout_.visibleRows();
        cells.cells.reserve(cells.columns, cells.rows);
    }

    void startCell()
    {
        if (!planned_)
            plan();
        const std::int64_t column = nonNegative(required(ColAttribute)) - baseColumn_;
        const std::int64_t row = nonNegative(required(RowAttribute)) - baseRow_;
        const std::optional<Layout::Landing> landing = layout_.take(column, row);
        if (const auto &columns = attribute(ColsAttribute))
            layout_.spread(column, row, nonNegative(*columns), nonNegative(required(RowsAttribute)),
                           block_.shownElsewhere);
        if (!landing)
            return;
        cell_ = {landing->at, 0, landing->format};
        if (const auto &type = attribute(ValueTypeAttribute))
            cell_.type = static_cast<int>(integerOf(*type));
        if (const auto &format = attribute(ValueFormatAttribute); format && formats_[cell_.format].general)
            cell_.format = formatIndex(*format);
        inCell_ = true;
        text_.clear();
        // A formula's cell holds the formula, its value beside it.
        if (const auto &value = attribute(ValueAttribute))
            text_ = *value;
        else
            inText_ = true;
    }

    void endCell()
    {
        if (!inCell_)
            return;
        inCell_ = false;
        inText_ = false;
        const int column = cell_.at.x();
        const int row = cell_.at.y();
        switch (cell_.type) {
        case Empty:
            return;
        case Integer:
        case Float:
            if (showsDigits(formats_[cell_.format], signOf(text_))) {
                landNumber(column, row);
                return;
            }
            break;
        case String:
            if (!text_.empty())
                block_.read.block.cells.setText(column, row,
                                                QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size())));
            return;
        // gnumeric shows an error in the user's language ("#Деление на 0!"),
        // but writes it in English.
        case Error:
        case Boolean:
        case CellRange:
        case Array:
        // A formula whose value gnumeric left out.
        case 0:
            break;
        default:
            throw Refused{SheetRefusal::Damaged};
        }
        block_.shownElsewhere.push_back(cell_.at);
    }

    void landNumber(int column, int row)
    {
        CellStore &cells = block_.read.block.cells;
        std::int32_t integer = 0;
        const char *end = text_.data() + text_.size();
        // Most numbers of a sheet are integers: kept as numbers without a text between.
        if (const auto [at, error] = std::from_chars(text_.data(), end, integer);
            error == std::errc() && at == end && !text_.empty()) {
            cells.setNumber(column, row, integer);
            return;
        }
        const std::optional<QString> landed = SheetValue::landed(text_, limits_.decimalSeparator);
        if (!landed)
            throw Refused{SheetRefusal::Damaged};
        cells.setText(column, row, *landed);
    }

    xmlTextReader *reader_;
    const SheetLimits &limits_;
    std::array<const xmlChar *, Names> names_;
    std::array<const xmlChar *, Attributes> attributes_;
    std::array<std::optional<std::string_view>, Attributes> found_{};
    const xmlNs *namespace_ = nullptr;

    bool sized_ = false;
    // Where the range's top-left cell is on the sheet.
    std::int64_t baseColumn_ = 0;
    std::int64_t baseRow_ = 0;
    Layout layout_;
    std::vector<NumberFormat> formats_;
    std::unordered_map<std::string, std::uint32_t> formatIndexes_;
    Layout::Region region_;
    int regionDepth_ = -1;
    bool planned_ = false;
    int cellsDepth_ = -2;

    // The cell being read, where it lands.
    struct CellRead
    {
        QPoint at;
        int type = 0;
        std::uint32_t format = 0;
    };
    CellRead cell_;
    bool inCell_ = false;
    bool inText_ = false;
    std::string text_;

    SheetBlock block_;
};

void ignoreError(void * /*context*/, const char * /*message*/, xmlParserSeverities /*severity*/,
                 xmlTextReaderLocatorPtr /*locator*/)
{
}

// libxml2 tells some faults of an input's encoding ("input conversion
// failed") to its thread's generic handler, past the reader's own, which
// would print them: kept quiet while this thread reads.
class QuietErrors
{
public:
    QuietErrors()
        : handler_(xmlGenericError)
        , context_(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, &ignore);
    }
    ~QuietErrors() { xmlSetGenericErrorFunc(context_, handler_); }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

private:
    static void ignore(void * /*context*/, const char * /*message*/, ...) {}

    xmlGenericErrorFunc handler_;
    void *context_;
};

} // namespace

std::int64_t mostBytes(const SheetLimits &limits)
{
    constexpr std::int64_t Head = std::int64_t{1} << 20;
    constexpr std::int64_t Most = std::int64_t{4} << 30;
    const std::int64_t cells = std::int64_t{std::max(limits.maxRows, 0)} * std::max(limits.maxColumns, 0);
    return std::min(Most, Head + cells * 1024);
}

bool showsNumber(QByteArrayView format, QByteArrayView value)
{
    return showsDigits(classify(std::string_view(format.data(), static_cast<std::size_t>(format.size()))),
                       signOf(std::string_view(value.data(), static_cast<std::size_t>(value.size()))));
}

SheetBlock read(QByteArrayView xml, const SheetLimits &limits, SheetProgress &progress)
{
    progress.total.store(xml.size(), std::memory_order_relaxed);
    progress.done.store(0, std::memory_order_relaxed);
    SheetBlock refused;
    if (xml.size() > mostBytes(limits)) {
        refused.refusal = SheetRefusal::OverLimit;
        return refused;
    }
    xmlInitParser();
    const QuietErrors quiet;
    Source source{xml, 0, &progress};
    // No network, no document type loaded, no entity substituted, and
    // libxml2's limits on text and nesting kept (no XML_PARSE_HUGE). The
    // encoding as the document declares it: gnumeric's UTF-8 is then read
    // as it lies, not converted into itself.
    const std::unique_ptr<xmlTextReader, FreeReader> reader(
        xmlReaderForIO(&Source::read, nullptr, &source, nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader)
        throw std::bad_alloc();
    xmlTextReaderSetErrorHandler(reader.get(), &ignoreError, nullptr);
    try {
        Reader document(reader.get(), limits);
        SheetBlock block = document.read();
        progress.done.store(xml.size(), std::memory_order_relaxed);
        return block;
    } catch (const Refused &refusal) {
        refused.refusal = source.cancelled ? SheetRefusal::Cancelled : refusal.refusal;
        return refused;
    }
}

} // namespace GnumericTable
