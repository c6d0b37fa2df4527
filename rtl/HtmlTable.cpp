#include "rtl/HtmlTable.h"

#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace HtmlTable {

namespace {

struct FreeDocument
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};
struct FreeContext
{
    void operator()(htmlParserCtxt *context) const { htmlFreeParserCtxt(context); }
};

[[nodiscard]] bool isElement(const xmlNode *node, std::string_view name)
{
    // The HTML parser gives element names in lower case.
    return node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char *>(node->name);
}

[[nodiscard]] bool isAny(const xmlNode *node, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [node](std::string_view name) { return isElement(node, name); });
}

// The next node in document order within `root`'s subtree, skipping the
// children of `node` when `into` is false; null past the subtree's end. A walk
// without recursion, so that no nesting reaches the stack's limit.
[[nodiscard]] const xmlNode *next(const xmlNode *node, const xmlNode *root, bool into = true)
{
    if (into && node->children != nullptr)
        return node->children;
    while (node != root && node->next == nullptr)
        node = node->parent;
    return node == root ? nullptr : node->next;
}

[[nodiscard]] const xmlNode *firstTable(const xmlNode *root)
{
    for (const xmlNode *node = root; node != nullptr; node = next(node, root))
        if (isElement(node, "table"))
            return node;
    return nullptr;
}

// The table's rows in the order a browser lays them out, each with the end of
// its row group, which no row span crosses: a head, a body, a run of rows
// standing in the table itself, and the feet last. A nested table's rows are
// its own.
struct Rows
{
    std::vector<const xmlNode *> rows;
    std::vector<std::size_t> groupEnds;

    void addGroup(const std::vector<const xmlNode *> &group)
    {
        rows.insert(rows.end(), group.begin(), group.end());
        groupEnds.insert(groupEnds.end(), group.size(), rows.size());
    }
};

[[nodiscard]] std::vector<const xmlNode *> rowsIn(const xmlNode *group)
{
    std::vector<const xmlNode *> rows;
    for (const xmlNode *row = group->children; row != nullptr; row = row->next)
        if (isElement(row, "tr"))
            rows.push_back(row);
    return rows;
}

[[nodiscard]] Rows rowsOf(const xmlNode *table)
{
    Rows laid;
    std::vector<const xmlNode *> loose;
    std::vector<const xmlNode *> feet;
    for (const xmlNode *child = table->children; child != nullptr; child = child->next) {
        if (isElement(child, "tr")) {
            loose.push_back(child);
            continue;
        }
        if (!isAny(child, {"thead", "tbody", "tfoot"}))
            continue;
        laid.addGroup(loose);
        loose.clear();
        if (isElement(child, "tfoot"))
            feet.push_back(child);
        else
            laid.addGroup(rowsIn(child));
    }
    laid.addGroup(loose);
    for (const xmlNode *foot : feet)
        laid.addGroup(rowsIn(foot));
    return laid;
}

// A span attribute as browsers read it: leading digits, 1 where there are
// none, `zero` where they say 0, and at most `most`.
[[nodiscard]] int span(const xmlNode *cell, const char *attribute, int zero, int most)
{
    xmlChar *value = xmlGetProp(cell, reinterpret_cast<const xmlChar *>(attribute));
    if (value == nullptr)
        return 1;
    const char *digits = reinterpret_cast<const char *>(value);
    while (*digits == ' ' || *digits == '\t' || *digits == '\n' || *digits == '\r' || *digits == '\f')
        ++digits;
    const char *const first = digits;
    long long given = 0;
    for (; *digits >= '0' && *digits <= '9' && given <= most; ++digits)
        given = given * 10 + (*digits - '0');
    const bool none = digits == first;
    xmlFree(value);
    if (none)
        return 1;
    return static_cast<int>(std::clamp<long long>(given == 0 ? zero : given, 1, most));
}

// The value a spreadsheet says a cell holds beside what it shows: Calc's
// sdval, Excel's x:num. Empty where it says none.
[[nodiscard]] QString trueValue(const xmlNode *cell)
{
    for (const xmlAttr *attribute = cell->properties; attribute != nullptr; attribute = attribute->next) {
        const std::string_view name = reinterpret_cast<const char *>(attribute->name);
        if ((name == "sdval" || name == "x:num") && attribute->children != nullptr
            && attribute->children->content != nullptr)
            return QString::fromUtf8(reinterpret_cast<const char *>(attribute->children->content)).trimmed();
    }
    return {};
}

// Elements that stand on lines of their own.
[[nodiscard]] bool isBlock(const xmlNode *node)
{
    return isAny(node, {"p", "div", "li", "ul", "ol", "dl", "dt", "dd", "pre", "blockquote", "table", "tr", "h1",
                        "h2", "h3", "h4", "h5", "h6", "section", "article", "header", "footer"});
}

// A cell's text as a page shows it.
class CellText
{
public:
    void add(const char *utf8)
    {
        for (const QChar c : QString::fromUtf8(utf8)) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
                space_ = true;
                continue;
            }
            if (space_ && !text_.isEmpty() && !text_.endsWith(u'\n'))
                text_ += u' ';
            space_ = false;
            text_ += c;
        }
    }
    // Cells of a table inside a cell stand apart.
    void space() { space_ = true; }
    void breakLine()
    {
        text_ += u'\n';
        space_ = false;
    }
    // A block starts or ends: a line break, unless one is there already.
    void endLine()
    {
        if (!text_.isEmpty() && !text_.endsWith(u'\n'))
            breakLine();
    }
    // Without line breaks and no-break spaces at its ends, which a page shows
    // as nothing and spreadsheets take away: a cell of nothing but &nbsp; is empty.
    [[nodiscard]] QString text() const
    {
        const auto blank = [](QChar c) { return c == u'\n' || c == u' ' || c == QChar(0x00A0); };
        qsizetype begin = 0;
        qsizetype end = text_.size();
        while (end > 0 && blank(text_[end - 1]))
            --end;
        while (begin < end && blank(text_[begin]))
            ++begin;
        return text_.sliced(begin, end - begin);
    }

private:
    QString text_;
    bool space_ = false;
};

[[nodiscard]] QString textOf(const xmlNode *cell)
{
    CellText inCell;
    const xmlNode *node = cell->children;
    while (node != nullptr) {
        bool into = true;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            inCell.add(reinterpret_cast<const char *>(node->content));
        } else if (isElement(node, "br")) {
            inCell.breakLine();
        } else if (isAny(node, {"script", "style", "template"}) || node->type != XML_ELEMENT_NODE) {
            into = false;
        } else if (isBlock(node)) {
            inCell.endLine();
        }
        // Leaving a block, a line break after it.
        const xmlNode *after = next(node, cell, into);
        for (const xmlNode *up = node; up != cell && (after == nullptr || up != after->parent); up = up->parent) {
            if (isBlock(up))
                inCell.endLine();
            else if (isAny(up, {"td", "th"}))
                inCell.space();
            if (after != nullptr && up->next == after)
                break;
        }
        node = after;
    }
    return inCell.text();
}

// What a cell holds: the text it shows, unless a spreadsheet says it holds
// another number than the one shown (2.5 shown rounded as 3): then that
// number, as the spreadsheet wrote it, so that no rounded value passes for
// the true one.
[[nodiscard]] QString valueOf(const xmlNode *cell)
{
    QString displayed = textOf(cell);
    QString value = trueValue(cell);
    if (value.isEmpty())
        return displayed;
    const DisplayedNumber::Reading seen = DisplayedNumber::read(displayed);
    const DisplayedNumber::Reading held = DisplayedNumber::read(value);
    if (seen.kind == DisplayedNumber::Kind::None || held.kind == DisplayedNumber::Kind::None)
        return displayed;
    if (seen.canonical.toDouble() != held.canonical.toDouble())
        return value;
    // "3,0" shown for 3: the integer it is.
    return held.integer ? held.canonical : displayed;
}

// Which places of the table are taken, row by row, as cells are placed.
class Places
{
public:
    explicit Places(std::size_t rows)
        : taken_(rows)
    {
    }
    [[nodiscard]] int firstFree(int row, int from) const
    {
        const auto &taken = taken_[static_cast<std::size_t>(row)];
        while (static_cast<std::size_t>(from) < taken.size() && taken[static_cast<std::size_t>(from)])
            ++from;
        return from;
    }
    // What placing a cell costs, in bits written a word at a time.
    [[nodiscard]] static std::size_t cost(QRect cell)
    {
        return static_cast<std::size_t>(cell.height()) * (static_cast<std::size_t>(cell.width()) / 64 + 1);
    }
    void take(QRect cell)
    {
        for (int row = cell.top(); row <= cell.bottom(); ++row) {
            auto &taken = taken_[static_cast<std::size_t>(row)];
            if (taken.size() <= static_cast<std::size_t>(cell.right()))
                taken.resize(static_cast<std::size_t>(cell.right()) + 1, false);
            std::fill(taken.begin() + cell.left(), taken.begin() + cell.right() + 1, true);
        }
    }

private:
    std::vector<std::vector<bool>> taken_;
};

using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// Elements nested this deep are no table a person copied.
constexpr int MostDepth = 200;

// How deep the tree under `root` goes, up to `MostDepth`.
[[nodiscard]] int depthOf(const xmlNode *root)
{
    int depth = 0;
    int deepest = 0;
    const xmlNode *node = root;
    while (node != nullptr && deepest < MostDepth) {
        if (node->children != nullptr) {
            node = node->children;
            deepest = std::max(deepest, ++depth);
            continue;
        }
        while (node != root && node->next == nullptr) {
            node = node->parent;
            --depth;
        }
        node = node == root ? nullptr : node->next;
    }
    return deepest;
}

// Throws Exception where the elements are nested too deep to read.
Document parse(QByteArrayView utf8)
{
    // Callers hold a clipboard's HTML to far less; the parser counts in int.
    if (utf8.size() > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("HTML слишком велик, чтобы прочитать таблицу: скопируйте её как текст"));
    // The parser ends the page at a NUL: what follows would be lost without a word.
    if (utf8.contains('\0'))
        throw Exception(QStringLiteral("В HTML из буфера обмена есть нулевой символ (NUL): таблицу из него не "
                                       "прочитать. Скопируйте её как текст"));
    xmlInitParser();
    const std::unique_ptr<htmlParserCtxt, FreeContext> context(htmlNewParserCtxt());
    if (!context)
        throw std::bad_alloc();
    // The encoding is given: the text was decoded once already, whatever a
    // <meta> in it says.
    Document document(
        htmlCtxtReadMemory(context.get(), utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT));
    // The parser stops at its own depth limit (256), which each version of it
    // reports in its own way; a tree that reaches ours was cut short.
    if (document && depthOf(xmlDocGetRootElement(document.get())) >= MostDepth)
        throw Exception(QStringLiteral("HTML в буфере обмена вложен слишком глубоко, чтобы прочитать таблицу: "
                                       "скопируйте её как текст"));
    return document;
}

} // namespace

QString shown(QByteArrayView utf8)
{
    const Document document = parse(utf8);
    const xmlNode *root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    return root == nullptr ? QString() : textOf(root);
}

std::optional<BlockRead> read(QByteArrayView utf8, int maxRows, int maxColumns)
{
    const Document document = parse(utf8);
    const xmlNode *table = document ? firstTable(xmlDocGetRootElement(document.get())) : nullptr;
    if (table == nullptr)
        return std::nullopt;

    BlockRead parsed;
    const Rows laid = rowsOf(table);
    const std::vector<const xmlNode *> &rows = laid.rows;
    if (rows.size() > static_cast<std::size_t>(maxRows)) {
        parsed.tooLarge = true;
        return parsed;
    }
    struct Placed
    {
        QPoint at;
        const xmlNode *cell;
    };
    std::vector<Placed> placed;
    Places places(rows.size());
    // Spans that overlap could mark the same places again and again: past
    // what a full table of single cells costs many times over, it is no table
    // the grid could take.
    const std::size_t budget = std::size_t{16} * static_cast<std::size_t>(maxRows) * static_cast<std::size_t>(maxColumns);
    std::size_t spent = 0;
    int columns = 0;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        int column = 0;
        for (const xmlNode *cell = rows[static_cast<std::size_t>(row)]->children; cell != nullptr; cell = cell->next) {
            if (!isAny(cell, {"td", "th"}))
                continue;
            column = places.firstFree(row, column);
            const int width = span(cell, "colspan", 1, maxColumns);
            if (column + width > maxColumns) {
                parsed.tooLarge = true;
                return parsed;
            }
            // Down to its group's end at most; 0 says all the way there.
            const int rest = static_cast<int>(laid.groupEnds[static_cast<std::size_t>(row)]) - row;
            const int height = span(cell, "rowspan", rest, rest);
            const QRect area(column, row, width, height);
            spent += Places::cost(area);
            if (spent > budget) {
                parsed.tooLarge = true;
                return parsed;
            }
            places.take(area);
            placed.push_back({QPoint(column, row), cell});
            column += width;
            columns = std::max(columns, column);
        }
    }
    // Rows without a cell are no table.
    if (columns == 0)
        return std::nullopt;
    parsed.block = {columns, static_cast<int>(rows.size()), {}};
    parsed.block.cells.reserve(columns, parsed.block.rows);
    for (const Placed &cell : placed)
        parsed.block.cells.setText(cell.at.x(), cell.at.y(), valueOf(cell.cell));
    return parsed;
}

} // namespace HtmlTable
