/*
 * Reads the declarations of a style for two properties, display and visibility, and passes over
 * the rest. Text flows one way: Declarations cuts it at its semicolons into cleaned strings,
 * Cascade::take splits each into name, value and importance, displayOf or visibilityOf turns the
 * value into an enum, and InForce decides whether it replaces the one before. Declarations have to
 * be taken in the order written, as among equals the later one wins.
 */
#include "rtl/InlineStyle.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace InlineStyle {

namespace {

[[nodiscard]] bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

[[nodiscard]] std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes A to Z only, whatever the locale, so the bytes of other UTF-8 characters pass through as
// they are.
[[nodiscard]] std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

template <std::size_t N>
[[nodiscard]] bool isOneOf(std::string_view word, const std::array<std::string_view, N> &words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A display value: a keyword that stands alone, or up to three of an outer
// kind, an inner kind and list-item, each once.
[[nodiscard]] std::optional<Display> displayOf(std::string_view value)
{
    constexpr std::array<std::string_view, 25> alone{
        "none", "contents", "inline-block", "inline-table", "inline-flex", "inline-grid", "table-row-group",
        "table-header-group", "table-footer-group", "table-row", "table-cell", "table-column-group", "table-column",
        "table-caption", "ruby-base", "ruby-text", "ruby-base-container", "ruby-text-container", "-webkit-box",
        "-webkit-inline-box", "inherit", "initial", "unset", "revert", "revert-layer"};
    constexpr std::array<std::string_view, 3> outer{"block", "inline", "run-in"};
    constexpr std::array<std::string_view, 6> inner{"flow", "flow-root", "table", "flex", "grid", "ruby"};
    if (isOneOf(value, alone)) {
        if (value == "none")
            return Display::None;
        // Covers both revert and revert-layer; the other keywords standing alone, inherit among
        // them, come to Box.
        return value.starts_with("revert") ? Display::Reverted : Display::Box;
    }
    // Words may come in any order, as only their kinds are counted: "inline flow-root" is one
    // outer and one inner, so a Box, while "block inline" is two outers and so no display value.
    int outers = 0;
    int inners = 0;
    int items = 0;
    while (!value.empty()) {
        // The value comes in trimmed and is trimmed again after each word, so a word is never
        // empty and the loop always moves on.
        const std::string_view word = value.substr(0, value.find_first_of(" \t\n\r\f"));
        if (isOneOf(word, outer))
            ++outers;
        else if (isOneOf(word, inner))
            ++inners;
        else if (word == "list-item")
            ++items;
        else
            return std::nullopt;
        value = trimmed(value.substr(word.size()));
    }
    if (outers > 1 || inners > 1 || items > 1 || outers + inners + items == 0)
        return std::nullopt;
    return Display::Box;
}

[[nodiscard]] std::optional<Visibility> visibilityOf(std::string_view value)
{
    if (value == "visible" || value == "initial")
        return Visibility::Visible;
    if (value == "hidden")
        return Visibility::Hidden;
    if (value == "collapse")
        return Visibility::Collapse;
    // Visibility is inherited: unset and revert come to the parent's too.
    if (value == "inherit" || value == "unset" || value == "revert" || value == "revert-layer")
        return Visibility::Inherited;
    return std::nullopt;
}

// One property's declarations so far: the one in force and whether it was important.
template <class Value>
struct InForce
{
    Value value{};
    bool important = false;

    void offer(std::optional<Value> offered, bool isImportant)
    {
        // A value that could not be read leaves the earlier one in force, and an important one
        // yields only to another important one.
        if (!offered || (important && !isImportant))
            return;
        value = *offered;
        important = isImportant;
    }
};

struct Cascade
{
    // Neither reader of values returns Unsaid, so Unsaid at the end means that no readable
    // declaration was met.
    InForce<Display> display{Display::Unsaid};
    InForce<Visibility> visibility{Visibility::Unsaid};

    // A declaration with its comments made spaces: name, colon, value.
    void take(std::string_view declaration)
    {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string name = lowered(trimmed(declaration.substr(0, colon)));
        std::string value = lowered(trimmed(declaration.substr(colon + 1)));
        bool important = false;
        // The mark may have spaces around its parts: "none ! important" loses the 9 letters of the
        // word, then the "!", and leaves "none". Without a "!" the value stays whole and matches
        // no keyword.
        if (std::string_view(value).ends_with("important")) {
            const std::string_view before = trimmed(std::string_view(value).substr(0, value.size() - 9));
            if (before.ends_with('!')) {
                important = true;
                value = std::string(trimmed(before.substr(0, before.size() - 1)));
            }
        }
        if (name == "display")
            display.offer(displayOf(value), important);
        else if (name == "visibility")
            visibility.offer(visibilityOf(value), important);
    }
};

// A list of declarations taken apart at its semicolons, passing over those
// in strings and brackets; a comment parts what stands around it, as a space.
class Declarations
{
public:
    explicit Declarations(std::string_view text)
        : text_(text)
    {
    }
    // The next declaration; nothing past the last.
    [[nodiscard]] std::optional<std::string> next()
    {
        // Being at the very end still gives a declaration, perhaps an empty one, which take()
        // drops for want of a colon; only one past the end means done.
        if (at_ > text_.size())
            return std::nullopt;
        std::string declaration;
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == ';' && depth == 0)
                return declaration;
            if (c == '/' && at_ < text_.size() && text_[at_] == '*') {
                const std::size_t end = text_.find("*/", at_ + 1);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
                declaration += ' ';
                continue;
            }
            declaration += c;
            if (c == '"' || c == '\'')
                copyString(c, declaration);
            else if (c == '\\')
                copyEscaped(declaration);
            else
                depth = std::max(0, depth + bracket(c));
        }
        ++at_;
        return declaration;
    }

private:
    [[nodiscard]] static int bracket(char c)
    {
        // Kinds are not told apart: any closing bracket ends the innermost open one.
        if (c == '(' || c == '[' || c == '{')
            return 1;
        return c == ')' || c == ']' || c == '}' ? -1 : 0;
    }
    void copyEscaped(std::string &declaration)
    {
        if (at_ < text_.size())
            declaration += text_[at_++];
    }
    void copyString(char quote, std::string &declaration)
    {
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            declaration += c;
            if (c == '\\')
                copyEscaped(declaration);
            else if (c == quote)
                return;
        }
    }

    // Only a view: the text must outlive this object.
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

Declared read(std::string_view declarations)
{
    Cascade cascade;
    Declarations list(declarations);
    while (const std::optional<std::string> declaration = list.next())
        cascade.take(*declaration);
    return {cascade.display.value, cascade.visibility.value};
}

} // namespace InlineStyle
