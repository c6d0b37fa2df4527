#include "vcl/ClipboardFetch.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ClipboardFetch {

namespace {

using Clock = std::chrono::steady_clock;

struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

[[nodiscard]] xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The next event, or none once the deadline has passed or the server is gone.
[[nodiscard]] Reply<xcb_generic_event_t> nextEvent(xcb_connection_t *connection, Clock::time_point deadline)
{
    for (;;) {
        // Replies read meanwhile may have queued events already: look before waiting.
        if (Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection)); event)
            return event;
        if (xcb_connection_has_error(connection) != 0)
            return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return nullptr;
        pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (poll(&socket, 1, static_cast<int>(left)) < 0)
            return nullptr;
    }
}

// A window of our own, so that an answer that comes after the deadline goes
// to a window that is gone with its connection, never to a later request.
class Requestor
{
public:
    Requestor(xcb_connection_t *connection, xcb_window_t root) : connection_(connection), window_(xcb_generate_id(connection))
    {
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        property_ = atom(connection, "MATRIX_SUM_CLIPBOARD");
    }

    // The property's bytes, taken off the window so that the owner may send
    // more; no more than `most` of them are fetched, and none where it holds more.
    [[nodiscard]] Reply<xcb_get_property_reply_t> take(qsizetype most) const
    {
        const auto words = static_cast<std::uint32_t>(std::min<qsizetype>(most / 4 + 1, UINT32_MAX / 4));
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
        if (reply && (reply->bytes_after > 0 || xcb_get_property_value_length(reply.get()) > most))
            return nullptr;
        return reply;
    }

    [[nodiscard]] xcb_window_t window() const { return window_; }
    [[nodiscard]] xcb_atom_t property() const { return property_; }

private:
    xcb_connection_t *connection_;
    xcb_window_t window_;
    xcb_atom_t property_ = XCB_ATOM_NONE;
};

[[nodiscard]] int eventType(const xcb_generic_event_t &event)
{
    return event.response_type & ~0x80;
}

// An answer larger than the property a server takes in one piece comes in
// pieces (ICCCM's INCR): each a new value of the property, until an empty one.
[[nodiscard]] QByteArray pieces(xcb_connection_t *connection, const Requestor &requestor, Clock::time_point deadline,
                                qsizetype most)
{
    QByteArray bytes;
    while (const auto event = nextEvent(connection, deadline)) {
        if (eventType(*event) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *changed = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (changed->atom != requestor.property() || changed->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const auto piece = requestor.take(most - bytes.size());
        if (!piece)
            return {};
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0)
            return bytes;
        bytes.append(static_cast<const char *>(xcb_get_property_value(piece.get())), length);
    }
    return {};
}

} // namespace

std::optional<QByteArray> within(const QByteArray &format, std::chrono::milliseconds deadline, qsizetype most)
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return std::nullopt;
    const Clock::time_point end = Clock::now() + deadline;
    // A connection of our own: the toolkit's is read by a thread of its own.
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()) != 0)
        return std::nullopt;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem == 0)
        return std::nullopt;
    const Requestor requestor(connection.get(), screen.data->root);
    const xcb_atom_t incremental = atom(connection.get(), "INCR");
    xcb_convert_selection(connection.get(), requestor.window(), atom(connection.get(), "CLIPBOARD"),
                          atom(connection.get(), format), requestor.property(), XCB_CURRENT_TIME);
    xcb_flush(connection.get());
    while (const auto event = nextEvent(connection.get(), end)) {
        if (eventType(*event) != XCB_SELECTION_NOTIFY)
            continue;
        const auto *notified = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
        if (notified->property == XCB_ATOM_NONE)
            return QByteArray();
        const auto answer = requestor.take(most);
        if (!answer)
            return QByteArray();
        if (answer->type == incremental)
            return pieces(connection.get(), requestor, end, most);
        return QByteArray(static_cast<const char *>(xcb_get_property_value(answer.get())),
                          xcb_get_property_value_length(answer.get()));
    }
    return QByteArray();
}

} // namespace ClipboardFetch
