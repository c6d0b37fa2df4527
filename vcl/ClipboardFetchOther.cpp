#include "vcl/ClipboardFetch.h"

namespace ClipboardFetch {

// The toolkit's own fetch is the only way here.
std::optional<QByteArray> within(const QByteArray & /*format*/, std::chrono::milliseconds /*deadline*/,
                                 qsizetype /*most*/)
{
    return std::nullopt;
}

} // namespace ClipboardFetch
