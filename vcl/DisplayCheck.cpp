#include "vcl/DisplayCheck.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

// Whether a server accepts a connection on the local socket `path`; a leading
// '@' names Linux's abstract namespace. When that cannot be told, Qt may try.
[[nodiscard]] bool answers(const QByteArray &path)
{
    sockaddr_un address = {};
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (path.startsWith('@'))
        address.sun_path[0] = '\0';
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return true;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(path.size()));
    const bool connected = ::connect(connection, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    ::close(connection);
    return connected;
}

// Where a Wayland client connects, as libwayland finds it.
[[nodiscard]] bool waylandAnswers(const QByteArray &display)
{
    if (display.startsWith('/'))
        return answers(display);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && answers(runtime + '/' + display);
}

// A local X display (":7", ":7.0", "unix:7") listens where Xlib looks for it;
// any other (a host's, a launcher's path) is left to Qt.
[[nodiscard]] bool xAnswers(const QByteArray &display)
{
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray host = display.left(colon);
    if (colon < 0 || !(host.isEmpty() || host == "unix"))
        return true;
    const QByteArray number = display.mid(colon + 1).split('.').constFirst();
    bool isNumber = false;
    number.toUInt(&isNumber);
    if (!isNumber)
        return true;
    const QByteArray socket = "/tmp/.X11-unix/X" + number;
    return answers('@' + socket) || answers(socket);
}

// Why no display answers, for the message, or nothing when one does.
[[nodiscard]] QStringList silentDisplays()
{
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray x = qgetenv("DISPLAY");
    // A compositor that hands its client a connection leaves nothing to check.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET") || (!wayland.isEmpty() && waylandAnswers(wayland))
        || (!x.isEmpty() && xAnswers(x)))
        return {};
    QStringList reasons;
    if (!wayland.isEmpty())
        reasons << QStringLiteral("WAYLAND_DISPLAY=%1 does not answer").arg(QString::fromLocal8Bit(wayland));
    reasons << (x.isEmpty() ? QStringLiteral("DISPLAY is not set")
                            : QStringLiteral("DISPLAY=%1 does not answer").arg(QString::fromLocal8Bit(x)));
    return reasons;
}

#else

// Windows and macOS always have their own display.
[[nodiscard]] QStringList silentDisplays()
{
    return {};
}

#endif

} // namespace

bool displayAvailable(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    // Qt's own option names the platform as the variable does.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return true;
    const QStringList reasons = silentDisplays();
    if (reasons.isEmpty())
        return true;
    const char *program = argv[0];
    const QByteArray name = QFileInfo(QString::fromLocal8Bit(program)).fileName().toLocal8Bit();
    std::fprintf(stderr,
                 "%s: there is no display to open the window on (%s).\n"
                 "Run it from a desktop session, or on a machine without a screen under a virtual one:\n"
                 "  xvfb-run -a %s\n",
                 name.constData(), reasons.join(QStringLiteral(", and ")).toLocal8Bit().constData(), program);
    return false;
}
