#pragma once

#include <QByteArrayView>
#include <QString>

#include <libxml/tree.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

// An HTML page as libxml2's parser leaves it, read for what a browser shows
// of it: which elements are laid out, and the text they show. For the
// readers of HTML in rtl only: it hands out libxml2's own nodes.
namespace HtmlPage {

struct FreeDocument
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// UTF-8 HTML parsed, each element marked with how it shows; null for a page
// with nothing in it. Throws Exception for elements nested too deep to
// read, a tag of more attributes than the parser takes in linear time, a
// NUL, or more than the parser can count.
[[nodiscard]] Document parse(QByteArrayView utf8);

[[nodiscard]] bool isElement(const xmlNode *node, std::string_view name);
[[nodiscard]] bool isAny(const xmlNode *node, std::initializer_list<std::string_view> names);

// Whether a name libxml2 gives is `name`: a loop of its own, as names are
// compared for every element and attribute.
[[nodiscard]] inline bool isNamed(const xmlChar *given, std::string_view name)
{
    for (const char c : name) {
        if (*given != static_cast<xmlChar>(c))
            return false;
        ++given;
    }
    return *given == '\0';
}

// An attribute's value: empty for one given without.
[[nodiscard]] const char *valueOf(const xmlAttr *attribute);

// The values of an element's attributes, each null where it is not given,
// found in one look through them: a look at each costs a walk of a list.
template <std::size_t N>
[[nodiscard]] std::array<const char *, N> attributes(const xmlNode *element,
                                                    const std::array<std::string_view, N> &names)
{
    std::array<const char *, N> values{};
    for (const xmlAttr *given = element->properties; given != nullptr; given = given->next)
        for (std::size_t at = 0; at < N; ++at)
            if (values[at] == nullptr && isNamed(given->name, names[at]))
                values[at] = valueOf(given);
    return values;
}

[[nodiscard]] inline const char *attribute(const xmlNode *element, std::string_view name)
{
    return attributes<1>(element, {name})[0];
}

// An attribute's number as HTML reads a non-negative integer: leading
// whitespace, an optional sign, digits up to the first other character;
// at most `most`. Nothing where there are no digits or it is below zero.
[[nodiscard]] std::optional<int> nonNegativeInteger(std::string_view text, int most);

// Whether an element of a parsed page is laid out: no hidden attribute,
// display:none or closed <details> hides it or what holds it, and it is
// nothing a page never shows (<head>, <script>, <template>...).
[[nodiscard]] bool laidOut(const xmlNode *element);

// Whether rows and cells inside an element between a table and its rows
// (a <form>, a <div>) belong to the table, as a browser moves them there out
// of it whatever the element says of itself.
[[nodiscard]] bool passesRows(const xmlNode *element);

// The text a node of a parsed page shows: runs of whitespace as one space,
// <br> and blocks as line breaks, a form field's value, nothing of what is
// hidden; trimmed of spaces, no-break spaces (U+00A0, U+202F) and line breaks
// at its ends.
[[nodiscard]] QString textOf(const xmlNode *node);

// Visits the nodes under `root` in document order without recursion:
// enter(node) before its children, which are passed over when it says false;
// leave(node) after them, for each node entered.
template <class Node, class Enter, class Leave>
void walk(Node *root, Enter &&enter, Leave &&leave)
{
    Node *node = root->children;
    while (node != nullptr) {
        if (enter(node)) {
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
            leave(node);
        }
        while (node->next == nullptr) {
            node = node->parent;
            if (node == root)
                return;
            leave(node);
        }
        node = node->next;
    }
}

} // namespace HtmlPage
