#include "vcl/ClipboardFetch.h"

namespace ClipboardFetch {

// The toolkit's clipboard is the only way here.
std::unique_ptr<Session> Session::open()
{
    return nullptr;
}

} // namespace ClipboardFetch
