#pragma once

#include "app/ClipboardTable.h"

#include <functional>

class QWidget;

// A paste from another program on X11, read by a thread of its own while
// the window paints and answers: the other program may be slow to hand a
// large copy over, and a large copy takes a moment to read. Past half a
// second it shows how far it is, and Escape or its button calls it off.
namespace PasteProgress {

// What the clipboard holds, read by `reading`'s rule; std::nullopt where
// there is no other program to fetch from (the toolkit's clipboard then).
// Throws what the reading throws, and ClipboardOffer::Cancelled.
[[nodiscard]] std::optional<ClipboardTable::Pastable> fetch(QWidget *window, ClipboardTable::Reading reading);

} // namespace PasteProgress
