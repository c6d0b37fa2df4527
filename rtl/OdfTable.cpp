#include "rtl/OdfTable.h"

#include "rtl/IntConversion.h"
#include "rtl/SheetValue.h"

#include <libxml/xmlreader.h>
#include <zip.h>

#include <QLatin1StringView>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OdfTable {

namespace {

// A repeat past this is clamped: no sheet is wider or longer, and positions
// summed over a content.xml within mostContentBytes() stay far inside 64 bits.
constexpr std::int64_t MostRepeat = std::numeric_limits<std::int32_t>::max();

// The package's zip, opened where it lies in memory.
class Package
{
public:
    explicit Package(QByteArrayView bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(bytes.data(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        if (source != nullptr) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (archive_ == nullptr)
                zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Package()
    {
        if (archive_ != nullptr)
            zip_discard(archive_);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // Null where the bytes are no zip.
    [[nodiscard]] zip_t *archive() const { return archive_; }

private:
    zip_t *archive_ = nullptr;
};

// One file of the package, inflated a chunk at a time as libxml2 asks for
// it, counted against the most that will be read whatever the zip declares;
// a cancel is looked at before each chunk.
class EntryStream
{
public:
    // `counted`: whether `progress` counts this file's bytes.
    EntryStream(zip_t *archive, std::int64_t most, SheetProgress &progress, bool counted)
        : archive_(archive)
        , most_(most)
        , progress_(progress)
        , counted_(counted)
    {
    }
    ~EntryStream()
    {
        if (file_ != nullptr)
            zip_fclose(file_);
    }
    EntryStream(const EntryStream &) = delete;
    EntryStream &operator=(const EntryStream &) = delete;

    // Finds the file and starts inflating it; why not, where it cannot.
    [[nodiscard]] SheetRefusal open(const char *name);

    // libxml2's read callback: up to `size` bytes, 0 at the end, -1 once
    // refused (failure() says why).
    static int read(void *stream, char *buffer, int size)
    {
        return static_cast<EntryStream *>(stream)->readChunk(buffer, size);
    }
    [[nodiscard]] SheetRefusal failure() const { return failure_; }

    // The parser's errors, which it does not always end a read with: a file
    // cut short or nested too deep may read as if it ended there.
    static void parserError(void *stream, xmlErrorPtr error)
    {
        if (error != nullptr && error->level >= XML_ERR_ERROR)
            static_cast<EntryStream *>(stream)->malformed_ = true;
    }
    [[nodiscard]] bool isMalformed() const { return malformed_; }

private:
    int readChunk(char *buffer, int size);

    zip_t *archive_;
    std::int64_t most_;
    SheetProgress &progress_;
    bool counted_;
    zip_file_t *file_ = nullptr;
    std::int64_t inflated_ = 0;
    SheetRefusal failure_ = SheetRefusal::None;
    bool malformed_ = false;
};

SheetRefusal EntryStream::open(const char *name)
{
    const zip_int64_t index = zip_name_locate(archive_, name, 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        return SheetRefusal::Damaged;
    // A declared size may lie, and what is inflated is counted against the
    // most; one declared past it is refused before anything is inflated.
    if ((stat.valid & ZIP_STAT_SIZE) != 0) {
        if (stat.size > static_cast<zip_uint64_t>(most_))
            return SheetRefusal::OverLimit;
        if (counted_)
            progress_.total = static_cast<std::int64_t>(stat.size);
    }
    file_ = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    return file_ == nullptr ? SheetRefusal::Damaged : SheetRefusal::None;
}

int EntryStream::readChunk(char *buffer, int size)
{
    if (failure_ != SheetRefusal::None)
        return -1;
    if (progress_.cancelled) {
        failure_ = SheetRefusal::Cancelled;
        return -1;
    }
    const zip_int64_t got = zip_fread(file_, buffer, static_cast<zip_uint64_t>(std::max(size, 0)));
    if (got < 0) {
        failure_ = SheetRefusal::Damaged;
        return -1;
    }
    inflated_ += got;
    if (counted_)
        progress_.done = inflated_;
    if (inflated_ > most_) {
        failure_ = SheetRefusal::OverLimit;
        return -1;
    }
    return static_cast<int>(got);
}

struct FreeReader
{
    void operator()(xmlTextReader *reader) const { xmlFreeTextReader(reader); }
};
using Reader = std::unique_ptr<xmlTextReader, FreeReader>;

// libxml2's streaming reader over the file: no entities stood in, no
// document type loaded, nothing fetched; the parser's own limits on depth and
// on the length of a text stay on. Null where it cannot start.
[[nodiscard]] Reader readerOf(EntryStream &stream)
{
    xmlInitParser();
    Reader reader(xmlReaderForIO(EntryStream::read, nullptr, &stream, nullptr, nullptr, XML_PARSE_NONET));
    if (reader)
        xmlTextReaderSetStructuredErrorHandler(reader.get(), EntryStream::parserError, &stream);
    return reader;
}

// The namespaces read, told apart by pointer once their URI is known.
enum class Space : std::uint8_t
{
    Other,
    Office,
    Table,
    Text,
    Calc,
    Config,
};

class Spaces
{
public:
    [[nodiscard]] Space of(const xmlNs *ns)
    {
        if (ns == nullptr || ns->href == nullptr)
            return Space::Other;
        // Elements and attributes point to the declarations on the root: one
        // comparison of the URI for each declaration met.
        if (ns != ns_ || ns->href != href_) {
            ns_ = ns;
            href_ = ns->href;
            space_ = spaceOf(reinterpret_cast<const char *>(ns->href));
        }
        return space_;
    }

private:
    [[nodiscard]] static Space spaceOf(std::string_view uri)
    {
        if (uri == "urn:oasis:names:tc:opendocument:xmlns:office:1.0")
            return Space::Office;
        if (uri == "urn:oasis:names:tc:opendocument:xmlns:table:1.0")
            return Space::Table;
        if (uri == "urn:oasis:names:tc:opendocument:xmlns:text:1.0")
            return Space::Text;
        if (uri == "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")
            return Space::Calc;
        if (uri == "urn:oasis:names:tc:opendocument:xmlns:config:1.0")
            return Space::Config;
        return Space::Other;
    }

    const xmlNs *ns_ = nullptr;
    const xmlChar *href_ = nullptr;
    Space space_ = Space::Other;
};

// The local names read, as the parser's dictionary holds them: an element or
// attribute is told by comparing pointers.
struct Names
{
    explicit Names(xmlTextReader *reader)
        : reader_(reader)
    {
    }

    [[nodiscard]] const xmlChar *name(const char *text) const
    {
        return xmlTextReaderConstString(reader_, reinterpret_cast<const xmlChar *>(text));
    }

    xmlTextReader *reader_;
    const xmlChar *documentContent = name("document-content");
    const xmlChar *body = name("body");
    const xmlChar *spreadsheet = name("spreadsheet");
    const xmlChar *table = name("table");
    const xmlChar *tableColumn = name("table-column");
    const xmlChar *tableRow = name("table-row");
    const xmlChar *tableCell = name("table-cell");
    const xmlChar *coveredCell = name("covered-table-cell");
    // Groups of rows or columns, read as if their rows and columns stood in the table.
    const xmlChar *columnGroup = name("table-column-group");
    const xmlChar *headerColumns = name("table-header-columns");
    const xmlChar *columns = name("table-columns");
    const xmlChar *rowGroup = name("table-row-group");
    const xmlChar *headerRows = name("table-header-rows");
    const xmlChar *rows = name("table-rows");
    const xmlChar *paragraph = name("p");
    const xmlChar *heading = name("h");
    const xmlChar *spaces = name("s");
    const xmlChar *tab = name("tab");
    const xmlChar *lineBreak = name("line-break");
    const xmlChar *note = name("note");
    const xmlChar *columnsRepeated = name("number-columns-repeated");
    const xmlChar *rowsRepeated = name("number-rows-repeated");
    const xmlChar *visibility = name("visibility");
    const xmlChar *valueType = name("value-type");
    const xmlChar *value = name("value");
    const xmlChar *count = name("c");
    // settings.xml
    const xmlChar *documentSettings = name("document-settings");
    const xmlChar *settings = name("settings");
    const xmlChar *itemSet = name("config-item-set");
    const xmlChar *indexedMap = name("config-item-map-indexed");
    const xmlChar *mapEntry = name("config-item-map-entry");
    const xmlChar *item = name("config-item");
    const xmlChar *configName = name("name");
};

// An attribute's value as the parser keeps it: one text node, there being
// no entities to stand in it without a document type.
[[nodiscard]] const char *valueOf(const xmlAttr *attribute)
{
    const xmlNode *text = attribute->children;
    if (text == nullptr || text->type != XML_TEXT_NODE || text->next != nullptr || text->content == nullptr)
        return "";
    return reinterpret_cast<const char *>(text->content);
}

// The value of the element's attribute `name` in `space`, null where it has none.
[[nodiscard]] const char *attributeOf(const xmlNode *element, Spaces &spaces, Space space, const xmlChar *name)
{
    for (const xmlAttr *attribute = element->properties; attribute != nullptr; attribute = attribute->next)
        if (attribute->name == name && spaces.of(attribute->ns) == space)
            return valueOf(attribute);
    return nullptr;
}

// A positive count as ODF writes one (a repeat, text:s's c), 1 where it is none.
[[nodiscard]] std::int64_t countOf(const char *text)
{
    if (text == nullptr)
        return 1;
    std::int64_t count = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        count = std::min(count * 10 + (*text - '0'), MostRepeat);
    return *text == '\0' && count > 0 ? count : 1;
}

// The columns of the sheet as the table's column elements declare them, in
// runs of hidden and visible; the columns past the last run are visible.
class ColumnMap
{
public:
    void add(std::int64_t count, bool hidden)
    {
        if (!runs_.empty() && runs_.back().hidden == hidden) {
            runs_.back().end += count;
        } else {
            const std::int64_t visible = runs_.empty() ? 0 : visibleBefore(end());
            runs_.push_back({end(), end() + count, visible, hidden});
        }
    }

    // How many of the sheet's first `column` columns are visible.
    [[nodiscard]] std::int64_t visibleBefore(std::int64_t column) const
    {
        if (runs_.empty())
            return column;
        if (column >= end()) {
            const Run &last = runs_.back();
            return last.visibleBefore + (last.hidden ? 0 : last.end - last.start) + column - last.end;
        }
        const Run &run = *runOf(column);
        return run.visibleBefore + (run.hidden ? 0 : column - run.start);
    }

    // Calls visible(first, count) for each run of visible columns among
    // `count` from `first`: as many calls as runs of hidden ones they hold.
    template <class Visible>
    void forVisible(std::int64_t first, std::int64_t count, Visible visible) const
    {
        std::int64_t at = first;
        const std::int64_t to = first + count;
        for (auto run = runs_.empty() || first >= end() ? runs_.end() : runOf(first); run != runs_.end() && at < to;
             ++run) {
            const std::int64_t runEnd = std::min(run->end, to);
            if (!run->hidden)
                visible(at, runEnd - at);
            at = runEnd;
        }
        if (at < to)
            visible(at, to - at);
    }

private:
    struct Run
    {
        std::int64_t start;
        std::int64_t end;
        std::int64_t visibleBefore;
        bool hidden;
    };

    [[nodiscard]] std::int64_t end() const { return runs_.empty() ? 0 : runs_.back().end; }
    // The run holding `column`, which lies before end().
    [[nodiscard]] std::vector<Run>::const_iterator runOf(std::int64_t column) const
    {
        return std::prev(std::upper_bound(runs_.begin(), runs_.end(), column,
                                          [](std::int64_t at, const Run &run) { return at < run.start; }));
    }

    std::vector<Run> runs_;
};

// A cell's shown text as its paragraphs hold it, white space as ODF reads it:
// a run of spaces, tabs and line ends is one space, none at a paragraph's
// start; text:s, text:tab and text:line-break say the rest. Bytes of UTF-8.
class CellText
{
public:
    void clear()
    {
        bytes_.clear();
        paragraphs_ = 0;
        ascii_ = true;
    }
    void startParagraph()
    {
        if (paragraphs_++ > 0)
            bytes_ += '\n';
        ignoreSpace_ = true;
    }
    // Each returns false where the text would pass MostCellText.
    [[nodiscard]] bool add(const char *text)
    {
        for (; *text != '\0'; ++text) {
            const char c = *text;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!ignoreSpace_)
                    bytes_ += ' ';
                ignoreSpace_ = true;
                continue;
            }
            ascii_ = ascii_ && static_cast<unsigned char>(c) < 0x80;
            bytes_ += c;
            ignoreSpace_ = false;
        }
        return fits(0);
    }
    [[nodiscard]] bool add(char c, std::int64_t count)
    {
        if (!fits(count))
            return false;
        bytes_.append(static_cast<std::size_t>(count), c);
        ignoreSpace_ = false;
        return true;
    }

    [[nodiscard]] bool isEmpty() const { return bytes_.empty(); }
    [[nodiscard]] QString text() const
    {
        const auto size = static_cast<qsizetype>(bytes_.size());
        return ascii_ ? QString::fromLatin1(bytes_.data(), size) : QString::fromUtf8(bytes_.data(), size);
    }

private:
    [[nodiscard]] bool fits(std::int64_t more) const
    {
        return static_cast<std::int64_t>(bytes_.size()) + more <= MostCellText;
    }

    std::string bytes_;
    int paragraphs_ = 0;
    bool ignoreSpace_ = true;
    bool ascii_ = true;
};

// The cells kept as they come, by visible column of the sheet and row of the
// block. The block's left edge is where its first cell came until one comes
// further left; the store then moves over with room to spare, so that however
// the rows come it moves a few times at most. Rows are made room for in
// doubling steps: a store grown by a row re-lays all its columns.
class BlockCells
{
public:
    explicit BlockCells(int maxRows, int maxColumns)
        : maxRows_(maxRows)
        , maxColumns_(maxColumns)
    {
    }

    void put(std::int64_t column, int columns, int row, int rows, std::int32_t number)
    {
        const QRect area = makeRoom(column, columns, row, rows);
        if (area.width() == 1 && area.height() == 1)
            cells_.setNumber(area.left(), area.top(), number);
        else
            cells_.fill(area, IntToStr(number));
    }
    void put(std::int64_t column, int columns, int row, int rows, const QString &text)
    {
        const QRect area = makeRoom(column, columns, row, rows);
        if (area.width() == 1 && area.height() == 1)
            cells_.setText(area.left(), area.top(), text);
        else
            cells_.fill(area, text);
    }

    // The block of `columns` x `rows` from the visible column `first`.
    [[nodiscard]] CellBlock take(std::int64_t first, int columns, int rows)
    {
        if (left_ < 0)
            return {columns, rows, {}};
        // Where the kept cells start in the block: past its first column
        // where the block starts left of them.
        const auto offset = static_cast<int>(left_ - first);
        if (offset == 0 && cells_.coveredSize() == QSize(columns, rows))
            return {columns, rows, std::move(cells_)};
        if (offset < 0) {
            CellBlock block = cells_.copy(QRect(-offset, 0, columns, rows));
            block.cells.squeeze();
            return block;
        }
        CellBlock block{columns, rows, {}};
        block.cells.reserve(columns, rows);
        block.cells.paste(QPoint(offset, 0), cells_.copy(QRect(0, 0, columns - offset, rows)));
        return block;
    }

private:
    // The cells' place in the store, the store grown to hold them.
    QRect makeRoom(std::int64_t column, int columns, int row, int rows)
    {
        if (left_ < 0)
            left_ = column;
        const QSize covered = cells_.coveredSize();
        if (column < left_) {
            const auto spare = std::min<std::int64_t>({covered.width(), maxColumns_, column});
            const auto shift = static_cast<int>(left_ - (column - spare));
            CellStore moved;
            moved.reserve(covered.width() + shift, covered.height());
            moved.paste(QPoint(shift, 0), cells_.copy(QRect(QPoint(0, 0), covered)));
            cells_ = std::move(moved);
            left_ = column - spare;
        }
        const QRect area(static_cast<int>(column - left_), row, columns, rows);
        int height = covered.height();
        if (area.bottom() >= height)
            height = std::max(area.bottom() + 1, std::min(maxRows_, std::max(2 * height, 64)));
        cells_.reserve(std::max(area.right() + 1, cells_.coveredSize().width()), height);
        return area;
    }

    int maxRows_;
    int maxColumns_;
    std::int64_t left_ = -1;
    CellStore cells_;
};

// The sheet's position of a cell: its column and row from 0.
struct Corner
{
    std::int64_t column = 0;
    std::int64_t row = 0;
};

// settings.xml is a few kilobytes; past this it is none of Calc's and says nothing.
constexpr std::int64_t MostSettingsBytes = 1 << 20;

// Where the shown area of a sheet embedded in another document starts, as
// its settings say: Calc's copy is such a sheet, showing the copied block from
// its corner. A sheet saved as a file says nothing of it.
class SettingsReader
{
public:
    explicit SettingsReader(xmlTextReader *reader)
        : reader_(reader)
        , names_(reader)
    {
    }

    [[nodiscard]] std::optional<Corner> corner();

private:
    [[nodiscard]] bool isNamed(const xmlNode *element, const char *name)
    {
        const char *given = attributeOf(element, spaces_, Space::Config, names_.configName);
        return given != nullptr && std::strcmp(given, name) == 0;
    }
    // Whether the element at `depth` lies on the way to the first view's
    // items: office:document-settings, office:settings, the view settings,
    // their views, and the first view.
    [[nodiscard]] bool isOnTheWay(const xmlNode *element, int depth);
    // The text of a config-item the reader stands on: a count from 0.
    [[nodiscard]] std::optional<std::int64_t> numberIn();

    xmlTextReader *reader_;
    Names names_;
    Spaces spaces_;
};

bool SettingsReader::isOnTheWay(const xmlNode *element, int depth)
{
    const Space space = spaces_.of(element->ns);
    switch (depth) {
    case 0:
        return space == Space::Office && element->name == names_.documentSettings;
    case 1:
        return space == Space::Office && element->name == names_.settings;
    case 2:
        return space == Space::Config && element->name == names_.itemSet && isNamed(element, "ooo:view-settings");
    case 3:
        return space == Space::Config && element->name == names_.indexedMap && isNamed(element, "Views");
    case 4:
        return space == Space::Config && element->name == names_.mapEntry;
    default:
        return false;
    }
}

std::optional<Corner> SettingsReader::corner()
{
    std::optional<std::int64_t> left;
    std::optional<std::int64_t> top;
    int status = xmlTextReaderRead(reader_);
    while (status == 1) {
        const int depth = xmlTextReaderDepth(reader_);
        const int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_END_ELEMENT && depth == 4)
            break; // the first view's end
        const xmlNode *element = xmlTextReaderCurrentNode(reader_);
        const bool isElement = type == XML_READER_TYPE_ELEMENT;
        if (isElement && depth == 5 && element->name == names_.item && spaces_.of(element->ns) == Space::Config) {
            if (isNamed(element, "PositionLeft"))
                left = numberIn();
            else if (isNamed(element, "PositionTop"))
                top = numberIn();
        }
        status = isElement && isOnTheWay(element, depth) ? xmlTextReaderRead(reader_) : xmlTextReaderNext(reader_);
    }
    if (!left || !top)
        return std::nullopt;
    return Corner{*left, *top};
}

std::optional<std::int64_t> SettingsReader::numberIn()
{
    if (xmlTextReaderIsEmptyElement(reader_) == 1 || xmlTextReaderRead(reader_) != 1
        || xmlTextReaderNodeType(reader_) != XML_READER_TYPE_TEXT)
        return std::nullopt;
    const char *text = reinterpret_cast<const char *>(xmlTextReaderConstValue(reader_));
    std::int64_t number = 0;
    const char *digit = text;
    for (; *digit >= '0' && *digit <= '9'; ++digit)
        number = std::min(number * 10 + (*digit - '0'), MostRepeat);
    if (digit == text || *digit != '\0')
        return std::nullopt;
    return number;
}

[[nodiscard]] std::optional<Corner> shownCorner(zip_t *archive, SheetProgress &progress)
{
    EntryStream stream(archive, MostSettingsBytes, progress, false);
    if (stream.open("settings.xml") != SheetRefusal::None)
        return std::nullopt;
    const Reader reader = readerOf(stream);
    if (!reader)
        return std::nullopt;
    const std::optional<Corner> corner = SettingsReader(reader.get()).corner();
    return stream.isMalformed() || stream.failure() != SheetRefusal::None ? std::nullopt : corner;
}

// The walk over content.xml down to its first table, and through it row by
// row. Each part reads the subtree of the node it starts on and leaves the
// reader on the node's end, or on the node itself where it has no children.
class TableReader
{
public:
    // `corner`: where the block starts, unless a cell's content lies above or left of it.
    TableReader(xmlTextReader *reader, const SheetLimits &limits, std::optional<Corner> corner)
        : reader_(reader)
        , corner_(corner)
        , names_(reader)
        , limits_(limits)
        , mostText_(mostTextCharacters(limits))
        , cells_(limits.maxRows, limits.maxColumns)
    {
    }

    [[nodiscard]] SheetBlock read();

private:
    enum class Step
    {
        Into, // to the node's first child, or the node after it
        Over, // to the node after it and its subtree
    };
    bool advance(Step step)
    {
        status_ = step == Step::Into ? xmlTextReaderRead(reader_) : xmlTextReaderNext(reader_);
        return status_ == 1 && !stopped();
    }
    [[nodiscard]] bool stopped() const { return refusal_ != SheetRefusal::None || tooLarge_; }
    [[nodiscard]] xmlNode *node() const { return xmlTextReaderCurrentNode(reader_); }
    [[nodiscard]] bool isElement(const xmlNode *node, Space space, const xmlChar *name)
    {
        return node->name == name && spaces_.of(node->ns) == space;
    }

    [[nodiscard]] bool findTable();
    void readTable();
    void addColumns(const xmlNode *column);
    void readRow(const xmlNode *row, int depth);
    [[nodiscard]] Step readCell(const xmlNode *cell, int depth);
    void readText(int depth);
    // An element within the cell (`ofTheCell`: one of its children) as its
    // text takes it; `fits` false where the text would grow too long.
    [[nodiscard]] Step readTextElement(const xmlNode *element, bool ofTheCell, bool &fits);
    // Lands a cell's value over `columns` columns from the current one, in
    // every row of the current run of rows.
    void land(std::int64_t columns, std::optional<std::int32_t> number, const QString &text);

    xmlTextReader *reader_;
    const std::optional<Corner> corner_;
    Names names_;
    Spaces spaces_;
    const SheetLimits &limits_;
    const std::int64_t mostText_;
    int status_ = 1;
    SheetRefusal refusal_ = SheetRefusal::None;
    bool tooLarge_ = false;

    ColumnMap columns_;
    CellText text_;
    BlockCells cells_;
    std::int64_t textKept_ = 0;

    // The sheet's position: the run of rows being read (a row element and its
    // repeats), and the column of the cell being read.
    std::int64_t runRow_ = 0;
    std::int64_t runRows_ = 0;
    bool runHidden_ = false;
    std::int64_t visibleRowsBefore_ = 0;
    std::int64_t column_ = 0;
    // The visible rows above the corner's, once the rows have come that far.
    std::optional<std::int64_t> visibleRowsBeforeCorner_;

    // The block: the sheet's rows and columns from the first holding a cell's
    // content to the last, and its visible rows.
    bool found_ = false;
    std::int64_t top_ = 0;
    std::int64_t bottom_ = 0;
    std::int64_t left_ = 0;
    std::int64_t right_ = 0;
    std::int64_t visibleRowsAbove_ = 0;
    std::int64_t visibleRows_ = 0;
};

SheetBlock TableReader::read()
{
    SheetBlock result;
    if (findTable())
        readTable();
    if (refusal_ == SheetRefusal::None && status_ < 0)
        refusal_ = SheetRefusal::Damaged;
    if (refusal_ != SheetRefusal::None) {
        result.refusal = refusal_;
        return result;
    }
    if (tooLarge_) {
        result.read.tooLarge = true;
        return result;
    }
    if (!found_)
        return result;
    const std::int64_t first = columns_.visibleBefore(left_);
    const std::int64_t visibleColumns = columns_.visibleBefore(right_ + 1) - first;
    const auto clamped = [](std::int64_t count) {
        return static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
    };
    result.hiddenRows = clamped(bottom_ - top_ + 1 - visibleRows_);
    result.hiddenColumns = clamped(right_ - left_ + 1 - visibleColumns);
    result.read.block = cells_.take(first, static_cast<int>(visibleColumns), static_cast<int>(visibleRows_));
    return result;
}

bool TableReader::findTable()
{
    // office:document-content, office:body, office:spreadsheet, then its first table.
    const std::array path{names_.documentContent, names_.body, names_.spreadsheet};
    Step step = Step::Into;
    while (advance(step)) {
        step = Step::Into;
        const int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            refusal_ = SheetRefusal::Damaged;
            return false;
        }
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        const int depth = xmlTextReaderDepth(reader_);
        const xmlNode *element = node();
        if (depth < 3 && isElement(element, Space::Office, path.at(static_cast<std::size_t>(depth))))
            continue;
        if (depth == 3 && isElement(element, Space::Table, names_.table))
            return true;
        step = Step::Over;
    }
    // A document without a table is none of Calc's.
    if (refusal_ == SheetRefusal::None)
        refusal_ = SheetRefusal::Damaged;
    return false;
}

void TableReader::readTable()
{
    const int tableDepth = xmlTextReaderDepth(reader_);
    if (xmlTextReaderIsEmptyElement(reader_) == 1)
        return;
    Step step = Step::Into;
    while (advance(step)) {
        step = Step::Into;
        const int depth = xmlTextReaderDepth(reader_);
        if (depth <= tableDepth)
            return;
        if (xmlTextReaderNodeType(reader_) != XML_READER_TYPE_ELEMENT)
            continue;
        const xmlNode *element = node();
        const bool isTable = spaces_.of(element->ns) == Space::Table;
        if (isTable && element->name == names_.tableRow) {
            readRow(element, depth);
            continue;
        }
        if (isTable && element->name == names_.tableColumn)
            addColumns(element);
        // Into groups of rows or columns, as if they stood in the table.
        const std::array groups{names_.columnGroup, names_.headerColumns, names_.columns,
                                names_.rowGroup,    names_.headerRows,    names_.rows};
        if (!isTable || std::find(groups.begin(), groups.end(), element->name) == groups.end())
            step = Step::Over;
    }
}

// Whether a row or column is hidden: collapsed, or filtered out.
[[nodiscard]] bool isHidden(const char *visibility)
{
    return visibility != nullptr
           && (std::strcmp(visibility, "collapse") == 0 || std::strcmp(visibility, "filter") == 0);
}

void TableReader::addColumns(const xmlNode *column)
{
    columns_.add(countOf(attributeOf(column, spaces_, Space::Table, names_.columnsRepeated)),
                 isHidden(attributeOf(column, spaces_, Space::Table, names_.visibility)));
}

void TableReader::readRow(const xmlNode *row, int depth)
{
    runRows_ = countOf(attributeOf(row, spaces_, Space::Table, names_.rowsRepeated));
    runHidden_ = isHidden(attributeOf(row, spaces_, Space::Table, names_.visibility));
    if (corner_ && !visibleRowsBeforeCorner_ && corner_->row < runRow_ + runRows_)
        visibleRowsBeforeCorner_ = visibleRowsBefore_ + (runHidden_ ? 0 : corner_->row - runRow_);
    column_ = 0;
    if (xmlTextReaderIsEmptyElement(reader_) != 1) {
        Step step = Step::Into;
        while (advance(step)) {
            step = Step::Into;
            const int at = xmlTextReaderDepth(reader_);
            if (at <= depth)
                break;
            if (xmlTextReaderNodeType(reader_) != XML_READER_TYPE_ELEMENT)
                continue;
            const xmlNode *element = node();
            step = Step::Over;
            if (at != depth + 1 || spaces_.of(element->ns) != Space::Table)
                continue;
            if (element->name == names_.tableCell) {
                step = readCell(element, at);
            } else if (element->name == names_.coveredCell) {
                // Covered by a merged cell: empty, whatever it holds.
                column_ += countOf(attributeOf(element, spaces_, Space::Table, names_.columnsRepeated));
            }
        }
    }
    runRow_ += runRows_;
    if (!runHidden_)
        visibleRowsBefore_ += runRows_;
}

TableReader::Step TableReader::readCell(const xmlNode *cell, int depth)
{
    std::int64_t columns = 1;
    bool isFloat = false;
    bool isError = false;
    const char *value = nullptr;
    for (const xmlAttr *attribute = cell->properties; attribute != nullptr; attribute = attribute->next) {
        const Space space = spaces_.of(attribute->ns);
        if (attribute->name == names_.columnsRepeated && space == Space::Table)
            columns = countOf(valueOf(attribute));
        else if (attribute->name == names_.valueType && space == Space::Office)
            isFloat = std::strcmp(valueOf(attribute), "float") == 0;
        else if (attribute->name == names_.valueType && space == Space::Calc)
            isError = std::strcmp(valueOf(attribute), "error") == 0;
        else if (attribute->name == names_.value && space == Space::Office)
            value = valueOf(attribute);
    }
    // A number in whatever format lands as its true value; the shown text of
    // anything else, and of a number whose value is no number.
    Step step = Step::Over;
    if (isFloat && !isError && value != nullptr) {
        const QLatin1StringView latin1(value);
        if (const auto number = plainDecimal(latin1)) {
            land(columns, number, {});
        } else if (const auto landed = SheetValue::landed(QByteArrayView(value), limits_.decimalSeparator)) {
            land(columns, std::nullopt, *landed);
        } else {
            isFloat = false;
        }
    } else {
        isFloat = false;
    }
    if (!isFloat && xmlTextReaderIsEmptyElement(reader_) != 1) {
        readText(depth);
        step = Step::Into;
        if (!stopped() && !text_.isEmpty())
            land(columns, std::nullopt, text_.text());
    }
    column_ += columns;
    return step;
}

void TableReader::readText(int depth)
{
    text_.clear();
    Step step = Step::Into;
    while (advance(step)) {
        step = Step::Into;
        const int at = xmlTextReaderDepth(reader_);
        if (at <= depth)
            return;
        const int type = xmlTextReaderNodeType(reader_);
        bool fits = true;
        if (type == XML_READER_TYPE_ELEMENT) {
            step = readTextElement(node(), at == depth + 1, fits);
        } else if (at > depth + 1
                   && (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA
                       || type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
            fits = text_.add(reinterpret_cast<const char *>(xmlTextReaderConstValue(reader_)));
        }
        if (!fits)
            refusal_ = SheetRefusal::OverLimit;
    }
}

TableReader::Step TableReader::readTextElement(const xmlNode *element, bool ofTheCell, bool &fits)
{
    const bool isText = spaces_.of(element->ns) == Space::Text;
    // The cell's paragraphs; not its notes, shapes or anything else.
    if (ofTheCell) {
        if (!isText || (element->name != names_.paragraph && element->name != names_.heading))
            return Step::Over;
        text_.startParagraph();
        return Step::Into;
    }
    if (!isText || element->name == names_.note)
        return Step::Over;
    if (element->name == names_.spaces)
        fits = text_.add(' ', countOf(attributeOf(element, spaces_, Space::Text, names_.count)));
    else if (element->name == names_.tab)
        fits = text_.add('\t', 1);
    else if (element->name == names_.lineBreak)
        fits = text_.add('\n', 1);
    else
        return Step::Into; // a span, a link, a field: their text is the paragraph's
    return Step::Over;
}

void TableReader::land(std::int64_t columns, std::optional<std::int32_t> number, const QString &text)
{
    if (!found_) {
        found_ = true;
        top_ = runRow_;
        left_ = column_;
        right_ = column_;
        visibleRowsAbove_ = visibleRowsBefore_;
        if (corner_) {
            left_ = std::min(left_, corner_->column);
            if (corner_->row < runRow_) {
                top_ = corner_->row;
                visibleRowsAbove_ = *visibleRowsBeforeCorner_;
            }
        }
    }
    bottom_ = runRow_ + runRows_ - 1;
    left_ = std::min(left_, column_);
    right_ = std::max(right_, column_ + columns - 1);
    const std::int64_t row = visibleRowsBefore_ - visibleRowsAbove_;
    visibleRows_ = row + (runHidden_ ? 0 : runRows_);
    if (visibleRows_ > limits_.maxRows
        || columns_.visibleBefore(right_ + 1) - columns_.visibleBefore(left_) > limits_.maxColumns) {
        tooLarge_ = true;
        return;
    }
    if (runHidden_)
        return;
    columns_.forVisible(column_, columns, [&](std::int64_t first, std::int64_t count) {
        // A text filled over many rows is kept once for each of its columns.
        textKept_ += text.size() * count;
        if (textKept_ > mostText_) {
            refusal_ = SheetRefusal::OverLimit;
            return;
        }
        const std::int64_t visible = columns_.visibleBefore(first);
        if (number)
            cells_.put(visible, static_cast<int>(count), static_cast<int>(row), static_cast<int>(runRows_), *number);
        else
            cells_.put(visible, static_cast<int>(count), static_cast<int>(row), static_cast<int>(runRows_), text);
    });
}

} // namespace

std::int64_t mostContentBytes(const SheetLimits &limits)
{
    const std::int64_t cells = std::int64_t{std::max(limits.maxRows, 0)} * std::max(limits.maxColumns, 0);
    return std::min((std::int64_t{16} << 20) + 512 * cells, std::int64_t{4} << 30);
}

std::int64_t mostTextCharacters(const SheetLimits &limits)
{
    const std::int64_t cells = std::int64_t{std::max(limits.maxRows, 0)} * std::max(limits.maxColumns, 0);
    return MostCellText + 64 * cells;
}

SheetBlock read(QByteArrayView package, const SheetLimits &limits, SheetProgress &progress)
{
    SheetBlock result;
    const Package zip(package);
    if (zip.archive() == nullptr) {
        result.refusal = SheetRefusal::Damaged;
        return result;
    }
    const std::optional<Corner> corner = shownCorner(zip.archive(), progress);
    EntryStream content(zip.archive(), mostContentBytes(limits), progress, true);
    result.refusal = content.open("content.xml");
    if (result.refusal != SheetRefusal::None)
        return result;
    const Reader reader = readerOf(content);
    if (reader)
        result = TableReader(reader.get(), limits, corner).read();
    // The stream's own refusal is why the parser stopped.
    if (!reader || content.failure() != SheetRefusal::None || content.isMalformed()) {
        result = SheetBlock();
        result.refusal = content.failure() != SheetRefusal::None ? content.failure() : SheetRefusal::Damaged;
    }
    return result;
}

} // namespace OdfTable
