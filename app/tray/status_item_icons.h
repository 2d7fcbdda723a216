#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "tray/status_item_view_model.h"

// The glyph of the app's icon font that pictures a state of the menu bar item.
QString statusItemGlyph(StatusItemViewModel::Icon icon);

// The item's picture, drawn from the icon font at the sizes menu bars and trays ask for (the icon
// font must be loaded). A template image (black, marked as a mask for the system to tint) when
// `templateImage`, otherwise in `color`.
QIcon statusItemIcon(StatusItemViewModel::Icon icon, const QColor& color, bool templateImage);
