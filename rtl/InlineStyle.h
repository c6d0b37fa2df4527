#pragma once

#include <string_view>

// What an element's style attribute says of whether the element shows: its
// display and visibility, read as CSS reads a list of declarations.
namespace InlineStyle {

enum class Display
{
    Unsaid, // no valid declaration of it
    None,
    Box, // any other valid value: the element is laid out
    Reverted, // revert: as the browser's own style sheet has it
};

enum class Visibility
{
    Unsaid,
    Visible,
    Hidden,
    Collapse, // a table row or row group taken out; elsewhere as hidden
    Inherited, // as its parent's
};

struct Declared
{
    Display display = Display::Unsaid;
    Visibility visibility = Visibility::Unsaid;
};

// The declarations in force: names and keywords in any case, comments,
// strings and brackets passed over, an invalid value ignored, the last of a
// property taken unless an earlier one is !important.
[[nodiscard]] Declared read(std::string_view declarations);

} // namespace InlineStyle
