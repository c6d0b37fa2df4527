/*
 * Builds an isolated X desktop out of child processes and drives the windows on it. The
 * constructor prepares an environment with temporary folders; start() then brings up the display,
 * the session bus and the accessibility launcher in that order, adding each new address to
 * environment_ before the next process copies it. Programs join through launch() and leave through
 * end(), which signals the process group that launch() created. The window methods need a
 * successful start(), because they reach the display through xdotool, ImageMagick's import or a
 * short-lived xcb connection that uses the stored DISPLAY.
 */
#include "VirtualDesktop.h"

#include <QDir>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Limits each single wait, so a service that prints its line in pieces may take longer in total.
constexpr int StartTimeoutMs = 10000;

// The first line a service prints: the display number or bus address it took.
QString firstLine(QProcess &process)
{
    if (!process.waitForReadyRead(StartTimeoutMs))
        return {};
    // The first output may be only part of a line, so this waits until a newline has arrived. If
    // the process ends or stalls first, whatever came is returned; no output at all gives an empty
    // string, which start() treats as failure.
    while (!process.canReadLine() && process.waitForReadyRead(StartTimeoutMs)) {
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create the atom if it doesn't exist yet, so XCB_ATOM_NONE comes
    // back only when the request fails.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t result = XCB_ATOM_NONE;
    if (reply != nullptr)
        result = reply->atom;
    free(reply);
    return result;
}

} // namespace

VirtualDesktop::VirtualDesktop()
    : environment_(QProcessEnvironment::systemEnvironment())
{
    // Values from the developer's own session would draw programs to the real desktop or change
    // their scale. DISPLAY comes back in start(), and a test that wants scaling passes it to
    // launch().
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"})
        environment_.remove(QString::fromLatin1(variable));
    for (const char *folder : {"runtime", "cache", "config"})
        QDir(home_.path()).mkdir(QString::fromLatin1(folder));
    // The XDG specification requires the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(home_.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    // Keeps GSettings values in memory, apart from the user's stored settings.
    environment_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment_.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    // Qt otherwise waits for the desktop to report that assistive technology is in use before it
    // exposes its tree.
    environment_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

VirtualDesktop::~VirtualDesktop()
{
    // Last started, first ended: the buses go before the display they serve.
    while (!services_.empty()) {
        // Runs before the members are destroyed, so the temporary folder is still there while the
        // services shut down.
        end(*services_.back());
        services_.pop_back();
    }
}

QString VirtualDesktop::start(QSize screen)
{
    auto server = std::make_unique<QProcess>();
    // -displayfd: the server picks a free display and prints it once it is ready;
    // -noreset: it would otherwise reset when its first client leaves.
    launch(*server, QStringLiteral("Xvfb"),
           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-noreset")});
    const QString display = firstLine(*server);
    // Stored before the result is checked, so the destructor also ends a server that started but
    // never reported its display. The bus and the launcher are handled the same way.
    services_.push_back(std::move(server));
    if (display.isEmpty())
        return QStringLiteral("Xvfb did not start");
    // The server prints a bare number: 99 becomes ":99".
    environment_.insert(QStringLiteral("DISPLAY"), u':' + display);

    auto bus = std::make_unique<QProcess>();
    // Without forking, the daemon stays the process launched here, which end() can signal, and its
    // address arrives on the standard output that firstLine() reads.
    launch(*bus, QStringLiteral("dbus-daemon"),
           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QString address = firstLine(*bus);
    services_.push_back(std::move(bus));
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon did not start");
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // This process reads the accessibility tree over the same bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // These have to be set before this process first initialises AT-SPI; the test creates its
    // ScreenReaderEvents only after start() has succeeded.
    for (const char *variable : {"XDG_RUNTIME_DIR", "DISPLAY"})
        qputenv(variable, environment_.value(QString::fromLatin1(variable)).toUtf8());

    auto launcher = std::make_unique<QProcess>();
    launch(*launcher, QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
           {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    // Tells only that the program was executed, not that the accessibility bus answers yet.
    // Program::start() therefore looks for its application repeatedly.
    const bool running = launcher->waitForStarted(StartTimeoutMs);
    services_.push_back(std::move(launcher));
    if (!running)
        return QStringLiteral("at-spi-bus-launcher did not start");
    return {};
}

void VirtualDesktop::launch(QProcess &process, const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &extra) const
{
    QProcessEnvironment processEnvironment = environment_;
    // Entries in `extra` replace those of the desktop, as QT_SCALE_FACTOR=2 does for one program
    // in the scaling test. The desktop's own environment is unchanged.
    processEnvironment.insert(extra);
    process.setProcessEnvironment(processEnvironment);
    // Standard output must carry nothing but the program's own lines, since firstLine() parses it;
    // error output is discarded.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // Its own group, so ending it also ends what it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Returns without waiting for the program to run; callers wait for its start or its first
    // output themselves.
    process.start(program, arguments);
}

// Meant for processes started by launch(), where the group's id equals the process id. Returns
// once the group is gone or has been killed, after about 9 seconds at worst: three waits of 3
// seconds each.
void VirtualDesktop::end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Read before waiting, because QProcess reports 0 once the process has finished, and a signal
    // to group 0 would hit this test program itself.
    const auto group = static_cast<pid_t>(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(3000);
    }
    // What the group started may take a moment longer to go.
    for (int i = 0; i < 30 && ::kill(-group, 0) == 0; ++i)
        QThread::msleep(100);
    ::kill(-group, SIGKILL);
}

// Blocks for up to 30 seconds, which also bounds searches that use --sync. A failure shows only as
// missing output, which Program::start() reads as no window.
QString VirtualDesktop::xdotool(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool VirtualDesktop::screenshot(const QString &window, const QString &path) const
{
    QProcess process;
    process.setProcessEnvironment(environment_);
    // The file's extension selects the image format, so a path ending in .png gives a PNG.
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), window, path});
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

bool VirtualDesktop::requestClose(const QString &window) const
{
    const QByteArray display = environment_.value(QStringLiteral("DISPLAY")).toUtf8();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect() returns a connection object even when it fails, and that object still has to
    // be disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // The data is sent as 32-bit items, matching the data32 fields filled in below.
    message.format = 32;
    // The id is parsed as decimal, the form in which xdotool prints it; text that is no number
    // gives 0.
    message.window = window.toUInt();
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The true returned below means the request was sent; the window may still be open.
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // A round trip before hanging up: the server may drop what a closing client has not yet had processed.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

QRect VirtualDesktop::windowGeometry(const QString &window) const
{
    // --shell prints X=, Y=, WIDTH=, HEIGHT= lines.
    QRect geometry;
    const QStringList lines = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                  .split(u'\n');
    for (const QString &line : lines) {
        const QString key = line.section(u'=', 0, 0);
        const int value = line.section(u'=', 1).toInt();
        // moveLeft() and moveTop() keep the size, and setWidth() and setHeight() keep the corner,
        // so the lines may come in any order. X=10 and WIDTH=1740 give a left edge of 10 and a
        // width of 1740. Other keys are ignored, and no output leaves a null rectangle.
        if (key == QLatin1String("X"))
            geometry.moveLeft(value);
        else if (key == QLatin1String("Y"))
            geometry.moveTop(value);
        else if (key == QLatin1String("WIDTH"))
            geometry.setWidth(value);
        else if (key == QLatin1String("HEIGHT"))
            geometry.setHeight(value);
    }
    return geometry;
}

QSize VirtualDesktop::minimumSizeHint(const QString &window) const
{
    const QByteArray display = environment_.value(QStringLiteral("DISPLAY")).toUtf8();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    // A default QSize is invalid, and it stays so if the connection or the request fails as well
    // as when no minimum is set.
    QSize minimum;
    if (xcb_connection_has_error(connection) == 0) {
        // ICCCM's WM_SIZE_HINTS: flags, four unused fields, then the minimum width and height.
        constexpr std::uint32_t programMinimumSize = 1U << 4U;
        const auto cookie = xcb_get_property(connection, 0, window.toUInt(), XCB_ATOM_WM_NORMAL_HINTS,
                                             XCB_ATOM_WM_SIZE_HINTS, 0, 18);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
        // The minimum height is the seventh 32-bit value, so at least 7 * 4 = 28 bytes must be
        // present before hints[6] is read.
        if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 7 * 4) {
            const auto *hints = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
            if ((hints[0] & programMinimumSize) != 0)
                minimum = QSize(static_cast<int>(hints[5]), static_cast<int>(hints[6]));
        }
        // `hints` points into the reply, so the sizes are copied out before it is freed.
        free(reply);
    }
    xcb_disconnect(connection);
    return minimum;
}
