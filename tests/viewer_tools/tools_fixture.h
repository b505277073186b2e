// The window fixture of the viewer tests, with a log of a window's renders.
#pragma once

#include <vector>

#include "tool_windows.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {

using Results = std::vector<RenderResult>;

// Collects the render results of a window while it lives.
struct RenderLog {
    explicit RenderLog(TMDIChild* child) {
        connection =
            QObject::connect(child, &TMDIChild::rendered, child, [this](RenderResult r) { results.push_back(r); });
    }
    ~RenderLog() { QObject::disconnect(connection); }
    RenderLog(const RenderLog&) = delete;
    RenderLog& operator=(const RenderLog&) = delete;
    Results results;
    QMetaObject::Connection connection;
};

}  // namespace volmar::viewer::testing
