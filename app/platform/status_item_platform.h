#pragma once

// What the menu bar item does differently per platform.

// macOS draws menu bar pictures as template images (shape only, tinted by the menu bar for light
// and dark); other desktops show the picture as drawn, so it carries the state's colour.
bool statusItemTemplateImages();

// Brings the app in front of the other apps, so a window shown from the menu bar item, or for a
// second start, comes up active. A no-op where raising the window is enough.
void activateApp();
