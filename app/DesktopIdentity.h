#pragma once

class QWidget;

// The name a desktop matches the window to its menu entry by, and the entry's
// icon on the window. Called once the application exists, before `window` is
// shown. A desktop shows the menu entry's own icon for the window at once; the
// window's icon, for task switchers that read it from the window, goes on
// after its first paint, so that reading the pictures costs the start nothing.
void applyDesktopIdentity(QWidget *window);
