#include "platform/status_item_platform.h"

#import <AppKit/AppKit.h>

bool statusItemTemplateImages() { return true; }

void activateApp() { [NSApp activateIgnoringOtherApps:YES]; }
