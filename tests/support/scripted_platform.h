// Scripted message boxes and open-file dialogs for tests: every message is
// recorded, every dialog takes the next scripted answer (none left: cancel).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    std::string caption;
};

struct DialogCall {
    std::string defaultExtension;
    std::string filter;
    std::string initialName;
};

struct ScriptedPlatform {
    static std::vector<ShownMessage> messages;
    static std::vector<DialogCall> dialogs;
    static std::deque<std::optional<std::string>> answers;  // nullopt: cancel

    static void install();  // installs the handlers and clears the records
    static void reset();
    static int count(const std::string& text);
};
