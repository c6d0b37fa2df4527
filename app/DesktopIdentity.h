#pragma once

// The name a desktop matches the window to its menu entry by, and the entry's
// icon on the window. Called once the application exists, before the window.
void applyDesktopIdentity();
