// Owns the X clipboard as a browser or a spreadsheet does, offering several
// forms of one copy at once: clipboard_owner TYPE=FILE[@SECONDS]...
// ("text/plain" is also offered as UTF8_STRING and STRING). A form with
// SECONDS is handed over that late, as a spreadsheet makes a large copy only
// when asked; nothing else is answered meanwhile. Like GTK programs, it hands
// a form over 256 KiB in pieces (ICCCM's INCR). Prints "owned" once it owns
// the clipboard, and ends when another program takes it. Plain xcb, so that
// the pieces are its own choice, not a toolkit's.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both the limit above which a form goes in pieces and the size of each piece. The tests use a
// strict comparison, so a form of exactly 262144 bytes still goes whole.
constexpr std::size_t Piece = std::size_t{256} * 1024;

// xcb allocates its replies and events with malloc, so they must go back through free, not delete.
struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// The type is both what the TARGETS answer lists and what a request's target is matched against.
struct Offer
{
    xcb_atom_t type;
    std::string bytes;
    std::chrono::milliseconds late;
};

xcb_atom_t atom(xcb_connection_t *x, const std::string &name)
{
    // The 0 lets the server create a name it does not know yet. Waiting for the reply costs a
    // round trip per name.
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void put(xcb_connection_t *x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const char *bytes,
         std::size_t size)
{
    // Format 8 means the size counts bytes.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(size), bytes);
}

// Piece after piece, each once the requestor has taken the one before off its
// window; an empty piece ends them.
void sendInPieces(xcb_connection_t *x, xcb_window_t requestor, xcb_atom_t property, const Offer &offer)
{
    // With 400000 bytes the pieces are 262144, 137856 and 0; the position moves on only after a
    // piece is written.
    for (std::size_t at = 0;;) {
        const Owned<xcb_generic_event_t> event(xcb_wait_for_event(x));
        if (!event)
            return;
        // The top bit only marks an event sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        // Writing a piece raises a notify for this property too, with the state "new value"; only
        // a deletion means that the requestor is ready for more.
        if (notify->window != requestor || notify->atom != property || notify->state != XCB_PROPERTY_DELETE)
            continue;
        const std::size_t size = std::min(Piece, offer.bytes.size() - at);
        put(x, requestor, property, offer.type, offer.bytes.data() + at, size);
        // Without the flush the piece could stay in xcb's buffer while the loop waits for a
        // deletion that cannot come.
        xcb_flush(x);
        if (size == 0)
            return;
        at += size;
    }
}

} // namespace

int main(int argc, const char *argv[])
{
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x) != 0)
        return 2;
    std::vector<Offer> offers;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The last '=' splits, because a type may hold one itself:
        // "text/plain;charset=utf-8=/tmp/0" gives the type "text/plain;charset=utf-8". A path
        // therefore must not contain '='.
        const std::size_t at = argument.rfind('=');
        if (at == std::string::npos)
            return 2;
        std::string path = argument.substr(at + 1);
        std::chrono::milliseconds late{0};
        if (const std::size_t delay = path.rfind('@'); delay != std::string::npos) {
            // Fractions count: "@2.5" becomes 2500 ms.
            late = std::chrono::milliseconds(static_cast<long>(std::stod(path.substr(delay + 1)) * 1000));
            path.resize(delay);
        }
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return 2;
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        const std::string type = argument.substr(0, at);
        offers.push_back({atom(x, type), bytes, late});
        // Only the bare type gets the two older names; one with a charset is offered just as
        // given.
        if (type == "text/plain") {
            offers.push_back({atom(x, "UTF8_STRING"), bytes, late});
            offers.push_back({XCB_ATOM_STRING, bytes, late});
        }
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screen);
    const xcb_window_t window = xcb_generate_id(x);
    // Never mapped: the window exists only to be named as the selection's owner.
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(x, "CLIPBOARD");
    const xcb_atom_t targets = atom(x, "TARGETS");
    const xcb_atom_t incremental = atom(x, "INCR");
    xcb_set_selection_owner(x, window, clipboard, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own, so the server is asked who owns the clipboard
    // now.
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, clipboard), nullptr));
    if (!owner || owner->owner != window)
        return 1;
    std::printf("owned\n");
    // Standard output to a pipe is buffered, and the test waits for this word before it pastes.
    std::fflush(stdout);
    while (const Owned<xcb_generic_event_t> event{xcb_wait_for_event(x)}) {
        const int type = event->response_type & ~0x80;
        if (type == XCB_SELECTION_CLEAR)
            break;
        if (type != XCB_SELECTION_REQUEST)
            continue;
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event.get());
        // Older requestors name no property; ICCCM then has the target's atom serve as the
        // property.
        xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
        const auto found = std::find_if(offers.begin(), offers.end(),
                                        [request](const Offer &offer) { return offer.type == request->target; });
        const Offer *asked = found != offers.end() ? &*found : nullptr;
        if (request->target == targets) {
            std::vector<xcb_atom_t> types{targets};
            std::transform(offers.begin(), offers.end(), std::back_inserter(types), [](const Offer &offer) { return offer.type; });
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(types.size()), types.data());
        } else if (asked != nullptr) {
            std::this_thread::sleep_for(asked->late);
            if (asked->bytes.size() > Piece) {
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Selected before the notification goes out, or the requestor's first deletion
                // could pass unseen and the transfer would never begin. An event mask is kept per
                // client, so the requestor's own stays as it was.
                xcb_change_window_attributes(x, request->requestor, XCB_CW_EVENT_MASK, &mask);
                const auto size = static_cast<std::uint32_t>(asked->bytes.size());
                // The property holds the total size for now, not data; its type INCR tells the
                // requestor to expect pieces.
                xcb_change_property(x, XCB_PROP_MODE_REPLACE, request->requestor, property, incremental, 32, 1, &size);
            } else {
                put(x, request->requestor, property, asked->type, asked->bytes.data(), asked->bytes.size());
            }
        } else {
            // A notification without a property tells the requestor that this form is refused.
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(x, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        xcb_flush(x);
        // Only after the notification: the requestor answers it by deleting the INCR property, and
        // that deletion calls for the first piece.
        if (asked != nullptr && property != XCB_ATOM_NONE && asked->bytes.size() > Piece)
            sendInPieces(x, request->requestor, property, *asked);
    }
    xcb_disconnect(x);
    return 0;
}
