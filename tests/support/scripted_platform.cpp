/*
 * Plain functions handed to the platform as handlers share static lists with the test, which
 * queues answers after install(), since that empties them.
 */
#include "scripted_platform.h"

#include "volmar_platform.h"

std::vector<ShownMessage> ScriptedPlatform::messages;
std::vector<DialogCall> ScriptedPlatform::dialogs;
std::deque<std::optional<std::string>> ScriptedPlatform::answers;

namespace {
void scriptedMessage(const std::string& text, const std::string& caption) {
    ScriptedPlatform::messages.push_back({text, caption});
}
bool scriptedOpen(const std::string& ext, const std::string& filter, const std::string& initial,
                  std::string& chosen) {
    // Recorded before the answer is looked up, so cancelled dialogs are listed too.
    ScriptedPlatform::dialogs.push_back({ext, filter, initial});
    if (ScriptedPlatform::answers.empty()) return false;
    auto a = ScriptedPlatform::answers.front();
    ScriptedPlatform::answers.pop_front();
    // A nullopt is used up but leaves `chosen` alone: {nullopt, "a"} cancels one dialog, then
    // picks "a".
    if (!a) return false;
    chosen = *a;
    return true;
}
}  // namespace

void ScriptedPlatform::reset() {
    messages.clear();
    dialogs.clear();
    answers.clear();
}

void ScriptedPlatform::install() {
    reset();
    volmar::platform::setMessageBoxHandler(scriptedMessage);
    volmar::platform::setOpenFileHandler(scriptedOpen);
}

// Matches the whole text exactly and ignores the caption.
int ScriptedPlatform::count(const std::string& text) {
    int n = 0;
    for (const auto& m : messages)
        if (m.text == text) ++n;
    return n;
}
