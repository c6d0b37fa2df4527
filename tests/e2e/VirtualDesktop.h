#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A private desktop for real-window tests: a virtual X server, a session bus
// and the accessibility bus, each started here and ended by its process
// group, so nothing outlives the test. Nothing is written to the home folder.
class VirtualDesktop
{
public:
    VirtualDesktop();
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    // Empty on success, else what failed.
    [[nodiscard]] QString start(QSize screen);

    // The environment a program on this desktop runs in, accessibility on.
    [[nodiscard]] QProcessEnvironment environment() const { return environment_; }

    // Starts a process in its own process group on this desktop.
    void launch(QProcess &process, const QString &program, const QStringList &arguments = {},
                const QProcessEnvironment &extra = {}) const;
    // Ends a process's whole group: politely, then by force.
    static void end(QProcess &process);

    // Runs xdotool here; its standard output, trimmed.
    QString xdotool(const QStringList &arguments) const;
    // Photographs one X window as a PNG.
    [[nodiscard]] bool screenshot(const QString &window, const QString &path) const;
    // What a window manager does when the user closes a window: sends it WM_DELETE_WINDOW.
    [[nodiscard]] bool requestClose(const QString &window) const;
    [[nodiscard]] QRect windowGeometry(const QString &window) const;
    // The smallest size the window asks a window manager to allow (WM_NORMAL_HINTS), invalid when it sets none.
    [[nodiscard]] QSize minimumSizeHint(const QString &window) const;

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> services_;
};
