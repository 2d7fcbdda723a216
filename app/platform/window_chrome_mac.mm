#include "platform/window_chrome.h"

#include <QWindow>

#import <AppKit/AppKit.h>

void hideTitleBar(QWindow& window) {
  NSView* view = reinterpret_cast<NSView*>(window.winId());
  NSWindow* native = view.window;
  if (!native) return;
  native.titlebarAppearsTransparent = YES;
  native.titleVisibility = NSWindowTitleHidden;
  native.styleMask |= NSWindowStyleMaskFullSizeContentView;
}
