#pragma once

// Whether there is a display to open the window on. Qt's own message for a
// missing or silent display is about platform plugins, and it aborts; this one
// says on stderr what the user can do instead and returns false. A platform
// the user names (-platform, QT_QPA_PLATFORM) is taken as given.
[[nodiscard]] bool displayAvailable(int argc, char **argv);
