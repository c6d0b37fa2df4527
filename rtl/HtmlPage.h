#pragma once

#include <QByteArrayView>
#include <QString>

#include <libxml/tree.h>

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
// read, a NUL, or more than the parser can count.
[[nodiscard]] Document parse(QByteArrayView utf8);

[[nodiscard]] bool isElement(const xmlNode *node, std::string_view name);
[[nodiscard]] bool isAny(const xmlNode *node, std::initializer_list<std::string_view> names);

// The value of an element's attribute: empty for one given without, null
// for one not given.
[[nodiscard]] const char *attribute(const xmlNode *element, std::string_view name);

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
