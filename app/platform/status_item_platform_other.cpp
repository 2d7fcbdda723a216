#include "platform/status_item_platform.h"

bool statusItemTemplateImages() { return false; }

void activateApp() {}
