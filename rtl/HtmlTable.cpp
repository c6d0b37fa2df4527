#include "rtl/HtmlTable.h"

#include "rtl/DisplayedNumber.h"
#include "rtl/HtmlPage.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace HtmlTable {

namespace {

using HtmlPage::isAny;
using HtmlPage::isElement;

// Spans as wide and as long as browsers take them.
constexpr int MostColumnSpan = 1000;
constexpr int MostRowSpan = 65534;

// The first table a browser lays out.
[[nodiscard]] const xmlNode *firstTable(const xmlDoc *document)
{
    const xmlNode *table = nullptr;
    HtmlPage::walk(
        reinterpret_cast<const xmlNode *>(document),
        [&table](const xmlNode *node) {
            if (table != nullptr || !HtmlPage::laidOut(node))
                return false;
            if (isElement(node, "table"))
                table = node;
            return table == nullptr && node->type == XML_ELEMENT_NODE;
        },
        [](const xmlNode *) {});
    return table;
}

// A row of a table: its cells from `begin` to `end` in the cells laid, and
// the end of its row group, which no row span crosses.
struct Row
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t groupEnd = 0;
};

// Rows with their cells, one after another.
struct Laid
{
    std::vector<const xmlNode *> cells;
    std::vector<Row> rows;
    std::size_t groupStart = 0;

    void openRow() { rows.push_back({cells.size(), cells.size(), 0}); }
    void add(const xmlNode *cell)
    {
        cells.push_back(cell);
        rows.back().end = cells.size();
    }
    void endGroup()
    {
        for (std::size_t row = groupStart; row < rows.size(); ++row)
            rows[row].groupEnd = rows.size();
        groupStart = rows.size();
    }
    void append(const Laid &more)
    {
        const std::size_t cellsBefore = cells.size();
        const std::size_t rowsBefore = rows.size();
        std::transform(more.rows.begin(), more.rows.end(), std::back_inserter(rows), [&](const Row &row) {
            return Row{row.begin + cellsBefore, row.end + cellsBefore, row.groupEnd + rowsBefore};
        });
        cells.insert(cells.end(), more.cells.begin(), more.cells.end());
        groupStart = rows.size();
    }
};

// A table's rows in the order a browser lays them out, met on a walk
// through the table: a head, a body, a run of rows standing in the table
// itself, each its own group, and the feet last. As a browser moves them out
// of what holds them between a table and its cells, rows and cells in a
// <form> or a <div> are the table's, and cells without a row are one; a
// hidden row or cell takes no place. A nested table's rows are its own.
class TableRows
{
public:
    explicit TableRows(int mostRows)
        : mostRows_(static_cast<std::size_t>(mostRows))
    {
    }
    [[nodiscard]] bool enter(const xmlNode *node)
    {
        if (tooMany() || node->type != XML_ELEMENT_NODE)
            return false;
        if (isAny(node, {"td", "th"})) {
            if (HtmlPage::laidOut(node)) {
                if (!rowOpen_)
                    openRow();
                laid().add(node);
            }
            return false;
        }
        if (isElement(node, "tr")) {
            if (!HtmlPage::laidOut(node))
                return false;
            openRow();
            return true;
        }
        if (isAny(node, {"thead", "tbody", "tfoot"})) {
            if (!HtmlPage::laidOut(node))
                return false;
            closeGroup();
            inFoot_ = isElement(node, "tfoot");
            return true;
        }
        return HtmlPage::passesRows(node);
    }
    void leave(const xmlNode *node)
    {
        if (isElement(node, "tr"))
            rowOpen_ = false;
        else if (isAny(node, {"thead", "tbody", "tfoot"}))
            closeGroup();
    }
    // All the rows, unless there are more than the most.
    [[nodiscard]] std::optional<Laid> rows()
    {
        closeGroup();
        if (tooMany())
            return std::nullopt;
        body_.append(feet_);
        return std::move(body_);
    }

private:
    [[nodiscard]] Laid &laid() { return inFoot_ ? feet_ : body_; }
    [[nodiscard]] bool tooMany() const { return body_.rows.size() + feet_.rows.size() > mostRows_; }
    void openRow()
    {
        laid().openRow();
        rowOpen_ = true;
    }
    void closeGroup()
    {
        laid().endGroup();
        rowOpen_ = false;
        inFoot_ = false;
    }

    std::size_t mostRows_;
    Laid body_;
    Laid feet_;
    bool inFoot_ = false;
    bool rowOpen_ = false;
};

// What a cell's attributes say of its place and value.
struct CellAttributes
{
    const char *colspan = nullptr;
    const char *rowspan = nullptr;
    const char *sdval = nullptr;
    const char *xNum = nullptr;
};

[[nodiscard]] CellAttributes attributesOf(const xmlNode *cell)
{
    const auto [colspan, rowspan, sdval, xNum]
        = HtmlPage::attributes<4>(cell, {"colspan", "rowspan", "sdval", "x:num"});
    return {colspan, rowspan, sdval, xNum};
}

// A span as HTML reads one, at most `most`; nothing where none is given or
// it is no number.
[[nodiscard]] std::optional<int> spanOf(const char *given, int most)
{
    return given == nullptr ? std::nullopt : HtmlPage::nonNegativeInteger(given, most);
}

// The value a spreadsheet says a cell holds beside what it shows: Calc's
// sdval, Excel's x:num. Empty where it says none.
[[nodiscard]] const char *trueValue(const CellAttributes &given)
{
    return given.sdval != nullptr && *given.sdval != '\0' ? given.sdval : given.xNum;
}

// What a cell holds: the text it shows, unless a spreadsheet says it holds
// another number than the one shown (2.5 shown rounded as 3): then that
// number, as the spreadsheet wrote it, so that no rounded value passes for
// the true one.
[[nodiscard]] QString valueOf(const xmlNode *cell, const char *holds)
{
    QString displayed = HtmlPage::textOf(cell);
    QString value = QString::fromUtf8(holds).trimmed();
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

} // namespace

QString shown(QByteArrayView utf8)
{
    const HtmlPage::Document document = HtmlPage::parse(utf8);
    const xmlNode *root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    return root == nullptr || !HtmlPage::laidOut(root) ? QString() : HtmlPage::textOf(root);
}

std::optional<BlockRead> read(QByteArrayView utf8, int maxRows, int maxColumns, Values values)
{
    const HtmlPage::Document document = HtmlPage::parse(utf8);
    const xmlNode *table = document ? firstTable(document.get()) : nullptr;
    if (table == nullptr)
        return std::nullopt;

    BlockRead parsed;
    TableRows walked(maxRows);
    HtmlPage::walk(
        table, [&walked](const xmlNode *node) { return walked.enter(node); },
        [&walked](const xmlNode *node) { walked.leave(node); });
    const std::optional<Laid> laid = walked.rows();
    if (!laid) {
        parsed.tooLarge = true;
        return parsed;
    }
    const std::vector<Row> &rows = laid->rows;
    struct Placed
    {
        QPoint at;
        const xmlNode *cell;
        const char *held;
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
        const Row &cells = rows[static_cast<std::size_t>(row)];
        for (std::size_t at = cells.begin; at < cells.end; ++at) {
            const xmlNode *cell = laid->cells[at];
            column = places.firstFree(row, column);
            const CellAttributes given = attributesOf(cell);
            // A span of 0 or none at all is one column wide.
            const int width = std::max(spanOf(given.colspan, MostColumnSpan).value_or(1), 1);
            if (column + width > maxColumns) {
                parsed.tooLarge = true;
                return parsed;
            }
            // Down to its group's end at most; 0 says all the way there.
            const int rest = static_cast<int>(cells.groupEnd) - row;
            const int spanned = spanOf(given.rowspan, MostRowSpan).value_or(1);
            const int height = spanned == 0 ? rest : std::min(spanned, rest);
            const QRect area(column, row, width, height);
            spent += Places::cost(area);
            if (spent > budget) {
                parsed.tooLarge = true;
                return parsed;
            }
            places.take(area);
            placed.push_back({QPoint(column, row), cell, trueValue(given)});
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
        parsed.block.cells.setText(cell.at.x(), cell.at.y(),
                                   valueOf(cell.cell, values == Values::Held ? cell.held : nullptr));
    return parsed;
}

} // namespace HtmlTable
