// Real dialogs for the platform layer: OK-only message boxes without owner, at
// least as wide as their caption, and the engine's open-file dialog, started
// in the program's folder where the plug-ins stand.
#pragma once

namespace volmar::viewer {

void installQtPlatform();

}  // namespace volmar::viewer
