#include "rtl/HtmlPage.h"

#include "rtl/Exceptions.h"
#include "rtl/InlineStyle.h"

#include <QStringList>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

namespace HtmlPage {

namespace {

struct FreeContext
{
    void operator()(htmlParserCtxt *context) const { htmlFreeParserCtxt(context); }
};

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

[[nodiscard]] bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// libxml2's parser looks through an element's attributes so far for each
// new one: 80,000 in one tag took it 12 s. No page copied from a browser or
// a spreadsheet has a thousand in a tag.
constexpr int MostAttributes = 1000;

// Whether a tag holds more than `MostAttributes` attributes, counted as the
// parser takes a tag apart: words apart by blanks, a value quoted after '='.
// Whatever else it counts (a word of a script that looks like a tag) counts
// more, never less.
[[nodiscard]] bool holdsTooManyAttributes(QByteArrayView html)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    bool inTag = false;
    bool inWord = false;
    bool afterEquals = false;
    char quote = 0;
    int words = 0;
    for (qsizetype at = 0; at < html.size(); ++at) {
        const char c = html[at];
        if (!inTag) {
            inTag = c == '<' && at + 1 < html.size() && isLetter(html[at + 1]);
            // The tag's name is its first word.
            inWord = inTag;
            afterEquals = false;
            words = 0;
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            inTag = false;
        } else if (isHtmlSpace(c)) {
            inWord = false;
        } else if (afterEquals && (c == '"' || c == '\'')) {
            quote = c;
            afterEquals = false;
        } else {
            afterEquals = c == '=';
            if (!inWord && !afterEquals && ++words > MostAttributes)
                return true;
            inWord = inWord || !afterEquals;
        }
    }
    return false;
}

[[nodiscard]] bool equalsLower(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char c, char l) {
               return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == l;
           });
}

// How an element shows, worked out once for each, parent before child. Each
// element's _private, which nothing else of ours or of libxml2's parser
// uses, points at the one shared Showing of its kind.
struct Showing
{
    bool laidOut = true;
    // Its own text is seen (CSS visibility).
    bool visible = true;
    // A <details> without open: of its children only the first <summary> shows.
    bool closed = false;
    bool summaryTaken = false;
    // A table, a row group, a row, or a wrapper: an element between them and
    // their rows that a browser moves rows and cells out of. Those show as
    // `frameLaidOut` and `frameVisible` say, whatever the wrapper says.
    bool frame = false;
    bool wrapper = false;
    bool frameLaidOut = true;
    bool frameVisible = true;

    static constexpr std::size_t Kinds = 256;

    [[nodiscard]] static Showing of(const xmlNode *node)
    {
        if (node == nullptr || node->type != XML_ELEMENT_NODE || node->_private == nullptr)
            return {};
        return *static_cast<const Showing *>(node->_private);
    }
    void storeIn(xmlNode *element) const
    {
        static const std::array<Showing, Kinds> kinds = [] {
            std::array<Showing, Kinds> all;
            for (std::size_t kind = 0; kind < Kinds; ++kind)
                all[kind] = ofKind(kind);
            return all;
        }();
        element->_private = const_cast<Showing *>(&kinds[kind()]);
    }

private:
    [[nodiscard]] std::size_t kind() const
    {
        const std::array flags{laidOut, visible, closed, summaryTaken, frame, wrapper, frameLaidOut, frameVisible};
        return std::accumulate(flags.begin(), flags.end(), std::size_t{0},
                               [](std::size_t kind, bool flag) { return kind * 2 + (flag ? 1 : 0); });
    }
    [[nodiscard]] static Showing ofKind(std::size_t kind)
    {
        const auto flag = [kind](std::size_t at) { return (kind >> (7 - at) & 1U) != 0; };
        return {flag(0), flag(1), flag(2), flag(3), flag(4), flag(5), flag(6), flag(7)};
    }
};

// Whether the display the style gives, or else the browser's own style
// sheet, takes the element out: hidden, or a <dialog> not open.
[[nodiscard]] bool displaysNone(const xmlNode *element, InlineStyle::Display display, bool hidden, bool open)
{
    if (display == InlineStyle::Display::None)
        return true;
    if (display == InlineStyle::Display::Box)
        return false;
    return hidden || (isElement(element, "dialog") && !open);
}

[[nodiscard]] Showing showingOf(xmlNode *element)
{
    Showing above = Showing::of(element->parent);
    const bool structural
        = isAny(element, {"table", "caption", "colgroup", "col", "thead", "tbody", "tfoot", "tr", "td", "th"});
    // What the browser's own style sheet never shows, whatever a page says.
    const bool never = isAny(element, {"head", "script", "style", "template", "title", "datalist", "noembed",
                                       "noframes", "rp"});
    bool laid = above.laidOut;
    bool visible = above.visible;
    if (above.frame && structural) {
        laid = above.frameLaidOut;
        visible = above.frameVisible;
    } else if (above.closed) {
        const bool summary = isElement(element, "summary") && !above.summaryTaken;
        if (summary) {
            above.summaryTaken = true;
            above.storeIn(element->parent);
        }
        laid = laid && summary;
    }
    const auto [style, hidden, open] = attributes<3>(element, {"style", "hidden", "open"});
    const InlineStyle::Declared declared = style == nullptr ? InlineStyle::Declared{} : InlineStyle::read(style);
    if (declared.visibility == InlineStyle::Visibility::Visible)
        visible = true;
    else if (declared.visibility == InlineStyle::Visibility::Hidden
             || declared.visibility == InlineStyle::Visibility::Collapse)
        visible = false;
    // A collapsed row is taken out as if it were not there.
    const bool collapsed = declared.visibility == InlineStyle::Visibility::Collapse
        && isAny(element, {"thead", "tbody", "tfoot", "tr"});

    Showing shows;
    shows.laidOut
        = laid && !never && !collapsed && !displaysNone(element, declared.display, hidden != nullptr, open != nullptr);
    shows.visible = visible;
    shows.closed = isElement(element, "details") && open == nullptr;
    shows.wrapper = above.frame && !structural && !never;
    shows.frame = shows.wrapper || isAny(element, {"table", "thead", "tbody", "tfoot", "tr"});
    shows.frameLaidOut = shows.wrapper ? above.frameLaidOut : shows.laidOut;
    shows.frameVisible = shows.wrapper ? above.frameVisible : shows.visible;
    return shows;
}

void mark(xmlDoc *document)
{
    walk(
        reinterpret_cast<xmlNode *>(document),
        [](xmlNode *node) {
            if (node->type != XML_ELEMENT_NODE)
                return false;
            showingOf(node).storeIn(node);
            return true;
        },
        [](xmlNode *) {});
}

// Elements that stand on lines of their own.
[[nodiscard]] bool isBlock(const xmlNode *node)
{
    return isAny(node, {"p", "div", "li", "ul", "ol", "dl", "dt", "dd", "pre", "blockquote", "table", "tr", "h1",
                        "h2", "h3", "h4", "h5", "h6", "section", "article", "header", "footer", "details",
                        "summary", "form", "fieldset", "dialog"});
}

// A text as a page shows it.
class ShownText
{
public:
    void add(const char *utf8) { add(QString::fromUtf8(utf8)); }
    void add(const QString &text)
    {
        for (const QChar c : text) {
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
    // What stands in boxes of its own, as cells of a table inside a cell and
    // form fields do, stands apart.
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
        const auto blank = [](QChar c) {
            return c == u'\n' || c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
        };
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

// All the text in a node, shown or not: what an <option> says.
[[nodiscard]] QString allTextOf(const xmlNode *node)
{
    ShownText all;
    walk(
        node,
        [&all](const xmlNode *inside) {
            if (inside->type == XML_TEXT_NODE || inside->type == XML_CDATA_SECTION_NODE)
                all.add(reinterpret_cast<const char *>(inside->content));
            return inside->type == XML_ELEMENT_NODE && !isAny(inside, {"script", "style"});
        },
        [](const xmlNode *) {});
    return all.text();
}

// What an option reads as: its label, else its text.
[[nodiscard]] QString labelOf(const xmlNode *option)
{
    const char *label = attribute(option, "label");
    return label != nullptr && *label != '\0' ? QString::fromUtf8(label) : allTextOf(option);
}

[[nodiscard]] bool isDisabled(const xmlNode *option)
{
    return attribute(option, "disabled") != nullptr
        || (isElement(option->parent, "optgroup") && attribute(option->parent, "disabled") != nullptr);
}

// What a <select> shows chosen: a drop-down the option last marked selected,
// else the first that can be chosen; a list box its selected options.
[[nodiscard]] QStringList choiceOf(const xmlNode *select)
{
    std::vector<const xmlNode *> options;
    walk(
        select,
        [&options](const xmlNode *node) {
            if (isElement(node, "option")) {
                options.push_back(node);
                return false;
            }
            return node->type == XML_ELEMENT_NODE;
        },
        [](const xmlNode *) {});
    const auto selected = [](const xmlNode *option) { return attribute(option, "selected") != nullptr; };
    const char *size = attribute(select, "size");
    if (attribute(select, "multiple") != nullptr || (size != nullptr && nonNegativeInteger(size, 2).value_or(0) > 1)) {
        QStringList chosen;
        for (const xmlNode *option : options)
            if (selected(option))
                chosen << labelOf(option);
        return chosen;
    }
    const auto chosen = std::find_if(options.rbegin(), options.rend(), selected);
    if (chosen != options.rend())
        return {labelOf(*chosen)};
    const auto first = std::find_if_not(options.begin(), options.end(), isDisabled);
    return first == options.end() ? QStringList() : QStringList{labelOf(*first)};
}

// What an <input> shows: its value, unless it shows none as text (a box to
// tick, a password's dots, a file's button).
[[nodiscard]] QString valueOf(const xmlNode *input)
{
    const char *type = attribute(input, "type");
    if (type != nullptr) {
        constexpr std::array<std::string_view, 8> noText{"hidden",   "password", "checkbox", "radio",
                                                         "file",     "image",    "range",    "color"};
        const auto isType = [type](std::string_view kind) { return equalsLower(type, kind); };
        if (std::any_of(noText.begin(), noText.end(), isType))
            return {};
    }
    const char *value = attribute(input, "value");
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

// A walk through nodes that gathers the text they show.
class ShownWalk
{
public:
    [[nodiscard]] bool enter(const xmlNode *node)
    {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            const Showing in = Showing::of(node->parent);
            if (in.laidOut && in.visible && !in.closed)
                shown_.add(reinterpret_cast<const char *>(node->content));
            return false;
        }
        if (node->type != XML_ELEMENT_NODE)
            return false;
        const Showing shows = Showing::of(node);
        // Of a wrapper that hides itself, the rows still show.
        if (!shows.laidOut)
            return shows.wrapper && shows.frameLaidOut;
        if (isElement(node, "br")) {
            shown_.breakLine();
            return false;
        }
        if (isBlock(node))
            shown_.endLine();
        if (isAny(node, {"input", "select"})) {
            shown_.space();
            if (shows.visible)
                addField(node);
            shown_.space();
            return false;
        }
        if (isAny(node, {"textarea", "button"}))
            shown_.space();
        return true;
    }
    void leave(const xmlNode *node)
    {
        if (!Showing::of(node).laidOut)
            return;
        if (isBlock(node))
            shown_.endLine();
        else if (isAny(node, {"td", "th", "textarea", "button"}))
            shown_.space();
    }
    [[nodiscard]] QString text() const { return shown_.text(); }

private:
    // A list box shows its options one a line.
    void addField(const xmlNode *field)
    {
        const QStringList lines = isElement(field, "input") ? QStringList{valueOf(field)} : choiceOf(field);
        for (qsizetype line = 0; line < lines.size(); ++line) {
            if (line > 0)
                shown_.breakLine();
            shown_.add(lines[line]);
        }
    }

    ShownText shown_;
};

} // namespace

bool isElement(const xmlNode *node, std::string_view name)
{
    // The HTML parser gives element names in lower case.
    return node != nullptr && node->type == XML_ELEMENT_NODE && isNamed(node->name, name);
}

bool isAny(const xmlNode *node, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [node](std::string_view name) { return isElement(node, name); });
}

const char *valueOf(const xmlAttr *attribute)
{
    // The HTML parser gives each value as one text.
    if (attribute->children == nullptr || attribute->children->content == nullptr)
        return "";
    return reinterpret_cast<const char *>(attribute->children->content);
}

std::optional<int> nonNegativeInteger(std::string_view text, int most)
{
    std::size_t at = 0;
    while (at < text.size() && isHtmlSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t first = at;
    long long value = 0;
    // Past `most`, a number is as good as `most` plus one, and never overflows.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), static_cast<long long>(most) + 1);
    // "-0" is 0.
    if (at == first || (negative && value != 0))
        return std::nullopt;
    return static_cast<int>(std::min<long long>(value, most));
}

bool laidOut(const xmlNode *element)
{
    return Showing::of(element).laidOut;
}

bool passesRows(const xmlNode *element)
{
    const Showing shows = Showing::of(element);
    return shows.wrapper && shows.frameLaidOut;
}

QString textOf(const xmlNode *node)
{
    ShownWalk shown;
    walk(node, [&shown](const xmlNode *inside) { return shown.enter(inside); },
         [&shown](const xmlNode *inside) { shown.leave(inside); });
    return shown.text();
}

Document parse(QByteArrayView utf8)
{
    // Callers hold a clipboard's HTML to far less; the parser counts in int.
    if (utf8.size() > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("HTML слишком велик, чтобы прочитать таблицу: скопируйте её как текст"));
    // The parser ends the page at a NUL: what follows would be lost without a word.
    if (utf8.contains('\0'))
        throw Exception(QStringLiteral("В HTML из буфера обмена есть нулевой символ (NUL): таблицу из него не "
                                       "прочитать. Скопируйте её как текст"));
    if (holdsTooManyAttributes(utf8))
        throw Exception(QStringLiteral("В HTML из буфера обмена у элемента слишком много атрибутов, чтобы прочитать "
                                       "таблицу: скопируйте её как текст"));
    xmlInitParser();
    const std::unique_ptr<htmlParserCtxt, FreeContext> context(htmlNewParserCtxt());
    if (!context)
        throw std::bad_alloc();
    // The encoding is given: the text was decoded once already, whatever a
    // <meta> in it says.
    Document document(
        htmlCtxtReadMemory(context.get(), utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT));
    if (!document)
        return document;
    // The parser stops at its own depth limit (256), which each version of it
    // reports in its own way; a tree that reaches ours was cut short.
    if (depthOf(xmlDocGetRootElement(document.get())) >= MostDepth)
        throw Exception(QStringLiteral("HTML в буфере обмена вложен слишком глубоко, чтобы прочитать таблицу: "
                                       "скопируйте её как текст"));
    mark(document.get());
    return document;
}

} // namespace HtmlPage
