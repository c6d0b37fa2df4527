#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// One format of the system clipboard as another program offers it, asked for
// within a deadline of our own rather than the toolkit's five seconds, so a
// program that makes that format slowly holds the window up no longer.
namespace ClipboardFetch {

// The bytes offered as `format` (a MIME type such as "text/html"), at most
// `most` of them. Empty when the owner offers no such format, does not answer
// within `deadline`, or offers more; an answer that comes later is never
// read. std::nullopt where this platform has no such way: ask the toolkit.
[[nodiscard]] std::optional<QByteArray> within(const QByteArray &format, std::chrono::milliseconds deadline,
                                               qsizetype most);

} // namespace ClipboardFetch
