#pragma once

class QWindow;

// macOS: a transparent, title-less title bar over a full-size content view, so the content reaches
// the top while the close, minimise and zoom buttons stay visible over it. Elsewhere the window
// keeps its normal frame.
void hideTitleBar(QWindow& window);
