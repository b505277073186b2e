#include "plugin_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "volmar_platform.h"

namespace volmar {
namespace {

namespace pf = volmar::platform;

// The most records taken from one table; the plug-ins' tables hold about twenty.
constexpr int32_t kMostRecords = 10000;

// What a record's text reads as when it is none or not within the library.
constexpr const char* kNoText = "";

// The bytes from `address` to the end of the loaded range that holds it; 0
// when no range holds it.
size_t bytesWithin(const std::vector<pf::AddressRange>& ranges, const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const pf::AddressRange& r : ranges)
        if (at >= r.begin && at < r.end) return r.end - at;
    return 0;
}

// The description of each record. The texts are looked at in the order of
// their addresses, so a stretch of memory is searched for its NUL once however
// many texts start in it.
std::vector<const char*> checkedDescriptions(const std::vector<pf::AddressRange>& ranges,
                                             const PluginEntry* entries, int32_t count) {
    std::vector<std::pair<std::uintptr_t, int32_t>> order;
    order.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order.emplace_back(reinterpret_cast<std::uintptr_t>(entries[i].description), i);
    std::sort(order.begin(), order.end());
    std::vector<const char*> texts(static_cast<size_t>(count), kNoText);
    // The last stretch searched: from `from` up to `end`, where its first NUL
    // is when `terminated`, else where its range ends.
    std::uintptr_t from = 1, end = 0;
    bool terminated = false;
    for (const auto& [address, record] : order) {
        if (address < from || address > end) {
            const size_t left = bytesWithin(ranges, reinterpret_cast<const void*>(address));
            if (left == 0) continue;
            const void* nul = std::memchr(reinterpret_cast<const void*>(address), 0, left);
            from = address;
            end = nul ? reinterpret_cast<std::uintptr_t>(nul) : address + left;
            terminated = nul != nullptr;
        }
        if (terminated) texts[static_cast<size_t>(record)] = reinterpret_cast<const char*>(address);
    }
    return texts;
}

}  // namespace

PluginTable pluginTableOf(void* module) {
    PluginTable t;
    if (!module) return t;
    const std::vector<pf::AddressRange> ranges = pf::loadedSegments(module);
    const auto* total = static_cast<const int32_t*>(pf::findSymbol(module, "Total"));
    t.hasTotal = bytesWithin(ranges, total) >= sizeof(int32_t) &&
                 reinterpret_cast<std::uintptr_t>(total) % alignof(int32_t) == 0;
    const auto* info = static_cast<const PluginEntry*>(pf::findSymbol(module, "Info"));
    if (reinterpret_cast<std::uintptr_t>(info) % alignof(PluginEntry) != 0) return t;
    const size_t held = std::min(pf::dataObjectSize(info), bytesWithin(ranges, info)) / sizeof(PluginEntry);
    if (held == 0) return t;
    const int64_t wanted = t.hasTotal ? *total : INT32_MAX;
    t.entries = info;
    t.count = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, std::min<size_t>(held, kMostRecords)));
    t.descriptions = checkedDescriptions(ranges, t.entries, t.count);
    return t;
}

}  // namespace volmar
