// Copies of the probe library (two records, a few counts beside them) whose
// symbol table, and in one case a record or a segment, claim what the library
// does not hold: no code of theirs is needed to tell the lie.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VolmarShared.h"
#include "elf_image.h"

namespace volmar::testing {

struct HostileTable {
    std::string name;
    std::string path;
    // The count the engine takes: Total bounded by the records that the
    // library's loaded memory holds from Info on, and by 10,000; none where
    // Total counts as missing.
    std::optional<int32_t> total;
    // The one message of the load, if any.
    std::string message;
    // The description of each of the first records, as the engine gives it.
    std::vector<std::string> descriptions;
};

constexpr int64_t kZeroRecords = 10000000;

// Writes the hostile copies of `probe` into `folder`.
inline std::vector<HostileTable> makeHostileTables(const std::string& probe, const std::string& folder) {
    const ElfImage intact{readFile(probe)};
    const uint64_t infoAt = intact.symbol(intact.symbolAt(SHT_DYNSYM, "Info")).st_value;
    auto constant = [&](const char* name) { return intact.symbol(intact.symbolAt(SHT_SYMTAB, name)); };
    // The records from `address` on that its loadable segment holds.
    auto held = [](const ElfImage& image, uint64_t address) {
        const Elf64_Phdr p = image.programHeader(image.loadOf(address));
        return static_cast<int64_t>((p.p_vaddr + p.p_memsz - address) / sizeof(PluginEntry));
    };
    auto bounded = [](int64_t total, int64_t records) {
        return static_cast<int32_t>(std::min({total, records, int64_t{10000}}));
    };
    // Total made the hidden constant `name` of the library.
    auto totalOf = [&](ElfImage& image, const char* name) {
        const Elf64_Sym value = constant(name);
        image.patchSymbol("Total", [&](Elf64_Sym& s) {
            s.st_value = value.st_value;
            s.st_shndx = value.st_shndx;
        });
    };
    constexpr uint64_t kEightyGB = 80ull << 30;

    std::vector<HostileTable> out;
    auto add = [&](const std::string& name, const ElfImage& image, std::optional<int32_t> total,
                   std::vector<std::string> descriptions, const std::string& message = std::string()) {
        const std::string path = folder + "/" + std::to_string(out.size()) + ".fll";
        writeFile(path, image.bytes);
        out.push_back({name, path, total, message, std::move(descriptions)});
    };

    for (const auto& [name, count] : {std::pair<const char*, int64_t>{"probe_total_max", INT32_MAX},
                                      {"probe_total_1000", 1000},
                                      {"probe_total_40", 40}}) {
        ElfImage image = intact;
        image.patchSymbol("Info", [&](Elf64_Sym& s) { s.st_size = kEightyGB; });
        totalOf(image, name);
        add("two records under an Info of 80 GB and a Total of " + std::to_string(count), image,
            bounded(count, held(image, infoAt)), {"probe 0 ", ""});
    }
    {
        ElfImage image = intact;
        image.patchSymbol("Total", [](Elf64_Sym& s) {
            s.st_value = 0x10;
            s.st_shndx = SHN_ABS;
        });
        add("a Total that is an absolute symbol at 0x10", image, std::nullopt, {"probe 0 ", ""},
            "Error: GetProcAddress(Total)");
    }
    {
        ElfImage image = intact;
        image.put(image.fileOffsetOf(infoAt + sizeof(PluginEntry) + offsetof(PluginEntry, description)),
                  uint64_t{0x10});
        add("a description at 0x10", image, 2, {"probe 0 ", ""});
    }
    {
        // The first description moved to the last four bytes of its segment,
        // which are made no NUL.
        ElfImage image = intact;
        const size_t relocation = image.relocationAt(infoAt + offsetof(PluginEntry, description));
        Elf64_Rela r = image.get<Elf64_Rela>(relocation);
        const Elf64_Phdr p = image.programHeader(image.loadOf(static_cast<uint64_t>(r.r_addend)));
        r.r_addend = static_cast<Elf64_Sxword>(p.p_vaddr + p.p_filesz - 4);
        image.put(relocation, r);
        image.bytes.replace(p.p_offset + p.p_filesz - 4, 4, "AAAA");
        add("a description that runs to the end of its segment", image, 2, {"", ""});
    }
    {
        // The last segment grows by a zero-filled table, as a large .bss does.
        ElfImage image = intact;
        const int last = image.lastLoad();
        Elf64_Phdr p = image.programHeader(last);
        const uint64_t table = (p.p_vaddr + p.p_memsz + 7) / 8 * 8;
        p.p_memsz = table + kZeroRecords * sizeof(PluginEntry) - p.p_vaddr;
        image.put(image.programHeaderAt(last), p);
        image.patchSymbol("Info", [&](Elf64_Sym& s) {
            s.st_value = table;
            s.st_size = kZeroRecords * sizeof(PluginEntry);
        });
        totalOf(image, "probe_total_10m");
        add("a zero-filled table of 10,000,000 records", image, bounded(kZeroRecords, held(image, table)), {"", ""});
    }
    return out;
}

}  // namespace volmar::testing
