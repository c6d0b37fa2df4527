#pragma once

// The name a desktop matches the window to its menu entry by, and the entry's
// icon on every window. Called once the application exists, before the first
// window is shown: a title bar the program draws itself (as on Wayland) shows
// the icon it had when first painted. The larger pictures follow that paint.
void applyDesktopIdentity();
