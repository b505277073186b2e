// The save dialog of "Save As" with scripted answers, and the lines of a
// parameter file, for the window tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "picture_file.h"

namespace volmar::viewer::testing {

// The save dialog with scripted answers (none left: cancel).
struct ScriptedSave {
    ScriptedSave() {
        previous = setSaveDialogHandler([this](const QString& filter, const QString& initialName) {
            filters.push_back(filter);
            initialNames.push_back(initialName);
            std::optional<QString> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
    }
    ~ScriptedSave() { setSaveDialogHandler(previous); }
    ScriptedSave(const ScriptedSave&) = delete;
    ScriptedSave& operator=(const ScriptedSave&) = delete;
    std::deque<std::optional<QString>> answers;
    std::vector<QString> filters, initialNames;
    SaveDialogHandler previous;
};

// The lines of a text, each ended by carriage return and line feed.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace volmar::viewer::testing
