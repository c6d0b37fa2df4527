#pragma once

class QWidget;

// The name a desktop matches the window to its menu entry by, and the entry's
// icon on the window. Called once the application exists, before the window
// is shown: the small icon goes on at once, the larger sizes (for a task
// switcher) once `window` has been painted, so they cost its start nothing.
void applyDesktopIdentity(QWidget *window);
