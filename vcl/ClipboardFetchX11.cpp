#include "vcl/ClipboardFetch.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ClipboardFetch {

namespace {

using Clock = std::chrono::steady_clock;
// How often a wait looks whether it was cancelled.
constexpr std::chrono::milliseconds CancelLook{50};

struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

[[nodiscard]] int eventType(const xcb_generic_event_t &event)
{
    return event.response_type & ~0x80;
}

class X11Session final : public Session
{
public:
    X11Session(xcb_connection_t *connection, int screenNumber) : connection_(connection)
    {
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screen.rem > 1; ++i)
            xcb_screen_next(&screen);
        window_ = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        clipboard_ = atom("CLIPBOARD");
        incremental_ = atom("INCR");
    }
    ~X11Session() override { xcb_disconnect(connection_); }
    X11Session(const X11Session &) = delete;
    X11Session &operator=(const X11Session &) = delete;

    QList<QByteArray> targets(Watch &watch, Outcome &outcome) override
    {
        // A list of atoms: a few hundred bytes, however many formats.
        const Fetched fetched = fetch("TARGETS", qsizetype{64} * 1024, watch);
        outcome = fetched.outcome;
        QList<QByteArray> names;
        if (fetched.outcome != Outcome::Received)
            return names;
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(fetched.bytes.constData());
        const auto count = static_cast<std::size_t>(fetched.bytes.size()) / sizeof(xcb_atom_t);
        cookies.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            cookies.push_back(xcb_get_atom_name(connection_, atoms[i]));
        for (const xcb_get_atom_name_cookie_t cookie : cookies) {
            const Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
            if (reply)
                names << QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        }
        return names;
    }

    Fetched fetch(const QByteArray &format, qsizetype most, Watch &watch) override
    {
        watch.received = 0;
        watch.announced = 0;
        // A request of its own property, so that pieces of an earlier answer
        // given up on are not taken for this one's.
        const xcb_atom_t property = atom("CLIPBOARD_FETCHED_" + std::to_string(++requests_));
        xcb_convert_selection(connection_, window_, clipboard_, atom(format.toStdString()), property,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
        Outcome waited = Outcome::Received;
        while (const auto event = nextEvent(watch, waited)) {
            if (eventType(*event) != XCB_SELECTION_NOTIFY)
                continue;
            const auto *notified = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
            if (notified->requestor != window_)
                continue;
            if (notified->property != property)
                return {Outcome::NotOffered, {}};
            Outcome taken = Outcome::Received;
            const auto answer = take(property, most, taken);
            if (!answer)
                return {taken, {}};
            if (answer->type == incremental_) {
                if (xcb_get_property_value_length(answer.get()) >= 4)
                    watch.announced = *static_cast<const std::uint32_t *>(xcb_get_property_value(answer.get()));
                return pieces(property, most, watch);
            }
            QByteArray bytes(static_cast<const char *>(xcb_get_property_value(answer.get())),
                             xcb_get_property_value_length(answer.get()));
            watch.received = bytes.size();
            return {Outcome::Received, bytes};
        }
        return {waited, {}};
    }

private:
    [[nodiscard]] xcb_atom_t atom(const std::string &name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The next event within Silence, looking for a cancel meanwhile; none,
    // saying why in `why`, once it is past, cancelled or the server is gone.
    [[nodiscard]] Reply<xcb_generic_event_t> nextEvent(const Watch &watch, Outcome &why) const
    {
        const Clock::time_point end = Clock::now() + Silence;
        for (;;) {
            // Replies read meanwhile may have queued events already: look before waiting.
            if (Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_)); event)
                return event;
            if (xcb_connection_has_error(connection_) != 0) {
                why = Outcome::NotOffered;
                return nullptr;
            }
            if (watch.cancelled) {
                why = Outcome::Cancelled;
                return nullptr;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) {
                why = Outcome::Silent;
                return nullptr;
            }
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            if (poll(&socket, 1, static_cast<int>(std::min(left, CancelLook).count())) < 0) {
                why = Outcome::NotOffered;
                return nullptr;
            }
        }
    }

    // The property's bytes, taken off the window so that the owner may send
    // more; none where it holds more than `most`.
    [[nodiscard]] Reply<xcb_get_property_reply_t> take(xcb_atom_t property, qsizetype most, Outcome &why) const
    {
        const auto words = static_cast<std::uint32_t>(std::min<qsizetype>(most / 4 + 1, UINT32_MAX / 4));
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
        if (!reply) {
            why = Outcome::NotOffered;
            return nullptr;
        }
        if (reply->bytes_after > 0 || xcb_get_property_value_length(reply.get()) > most) {
            why = Outcome::TooLarge;
            return nullptr;
        }
        return reply;
    }

    // An answer larger than the property a server takes in one piece comes in
    // pieces (ICCCM's INCR): each a new value of the property, until an empty one.
    [[nodiscard]] Fetched pieces(xcb_atom_t property, qsizetype most, Watch &watch) const
    {
        QByteArray bytes;
        if (const std::int64_t announced = watch.announced; announced > 0 && announced <= most)
            bytes.reserve(static_cast<qsizetype>(announced));
        Outcome waited = Outcome::Received;
        while (const auto event = nextEvent(watch, waited)) {
            if (eventType(*event) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *changed = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (changed->window != window_ || changed->atom != property || changed->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            Outcome taken = Outcome::Received;
            const auto piece = take(property, most - bytes.size(), taken);
            if (!piece)
                return {taken, {}};
            const int length = xcb_get_property_value_length(piece.get());
            if (length == 0)
                return {Outcome::Received, bytes};
            bytes.append(static_cast<const char *>(xcb_get_property_value(piece.get())), length);
            watch.received = bytes.size();
        }
        return {waited, {}};
    }

    xcb_connection_t *connection_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t incremental_ = XCB_ATOM_NONE;
    int requests_ = 0;
};

} // namespace

std::unique_ptr<Session> Session::open()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr)
        return nullptr;
    // The display Qt was given (-display, or $DISPLAY), by its name: a
    // connection of our own, since the toolkit's is read by a thread of its
    // own. Xlib's macro reads the name off the display, so that the program
    // need not load Xlib where Qt does not (offscreen, Wayland).
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(DisplayString(x11->display()), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11Session>(connection, screenNumber);
}

} // namespace ClipboardFetch
