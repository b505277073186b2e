// The window fixture of the viewer tests, with a log of a window's renders.
#pragma once

#include <vector>

#include "tool_windows.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {

using Results = std::vector<RenderResult>;

// Collects the render results of a window.
struct RenderLog {
    explicit RenderLog(TMDIChild* child) {
        QObject::connect(child, &TMDIChild::rendered, child, [this](RenderResult r) { results.push_back(r); });
    }
    Results results;
};

}  // namespace volmar::viewer::testing
