#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// The system clipboard as another program offers it, asked over a
// connection of our own to the display the application uses, so that a
// thread of ours can wait on a slow owner while the window keeps answering,
// under a deadline of ours rather than the toolkit's. X11 only: elsewhere
// the toolkit's clipboard is the way.
namespace ClipboardFetch {

// How long an owner may stay silent, before its first byte or between two
// pieces, before the fetch gives up on it.
inline constexpr std::chrono::milliseconds Silence{5000};

enum class Outcome
{
    Received,
    NotOffered, // the owner has no such format, or there is no owner
    Silent, // nothing came for Silence
    TooLarge, // more than the fetch would take
    Cancelled,
};

struct Fetched
{
    Outcome outcome = Outcome::NotOffered;
    QByteArray bytes;
};

// What another thread sees of a fetch: bytes so far, the size the owner
// announced where it did (0 otherwise), and its cancel.
struct Watch
{
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> announced{0};
    std::atomic<bool> cancelled{false};
};

class Session
{
public:
    // A session on the application's display; nullptr where its clipboard is
    // not X11's. Made on the GUI thread, used from one thread at a time.
    [[nodiscard]] static std::unique_ptr<Session> open();
    virtual ~Session() = default;

    // The formats the owner offers (its TARGETS), by name.
    [[nodiscard]] virtual QList<QByteArray> targets(Watch &watch, Outcome &outcome) = 0;
    // The bytes offered as `format`, at most `most` of them. Each session
    // asks through a window of its own, so an answer it gave up on never
    // reaches a later paste.
    [[nodiscard]] virtual Fetched fetch(const QByteArray &format, qsizetype most, Watch &watch) = 0;
};

} // namespace ClipboardFetch
