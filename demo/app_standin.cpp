// Stand-in application until the menu lands: draws nothing, never ends.
#include "demo/app.h"

int AppInit() { return 1; }
int AppFrame() { return 1; }
void AppPresent() {}
void AppShutdown() {}
