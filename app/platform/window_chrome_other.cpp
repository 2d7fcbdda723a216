#include "platform/window_chrome.h"

void hideTitleBar(QWindow&) {}
