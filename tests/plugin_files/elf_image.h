// A copy of a built library's bytes, to cut and patch: its program headers,
// its symbols, and where an address of the loaded library lies in the file.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace volmar::testing {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ElfImage {
    std::string bytes;

    template <typename T>
    T get(size_t at) const {
        T value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    }
    template <typename T>
    void put(size_t at, const T& value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }

    Elf64_Ehdr header() const { return get<Elf64_Ehdr>(0); }
    size_t programHeaderAt(int i) const { return header().e_phoff + i * sizeof(Elf64_Phdr); }
    Elf64_Phdr programHeader(int i) const { return get<Elf64_Phdr>(programHeaderAt(i)); }
    // The last loadable segment: its index, and where its bytes end in the file.
    int lastLoad() const {
        int last = -1;
        for (int i = 0; i < header().e_phnum; ++i)
            if (programHeader(i).p_type == PT_LOAD) last = i;
        return last;
    }
    size_t loadedEnd() const {
        const Elf64_Phdr p = programHeader(lastLoad());
        return p.p_offset + p.p_filesz;
    }
    // The loadable segment that holds the address (relative to the library's
    // load address); -1 when none does.
    int loadOf(uint64_t address) const {
        for (int i = 0; i < header().e_phnum; ++i) {
            const Elf64_Phdr p = programHeader(i);
            if (p.p_type == PT_LOAD && address >= p.p_vaddr && address < p.p_vaddr + p.p_memsz) return i;
        }
        return -1;
    }
    // Where the bytes of an address lie in the file.
    size_t fileOffsetOf(uint64_t address) const {
        const int i = loadOf(address);
        if (i < 0) throw std::runtime_error("address in no segment");
        const Elf64_Phdr p = programHeader(i);
        return p.p_offset + (address - p.p_vaddr);
    }

    Elf64_Shdr sectionHeader(int i) const { return get<Elf64_Shdr>(header().e_shoff + i * sizeof(Elf64_Shdr)); }
    // Where the entry of the symbol `name` lies in the file, in the table of
    // the given type (SHT_DYNSYM: what the loader sees, SHT_SYMTAB: every
    // symbol the library was built with).
    size_t symbolAt(uint32_t tableType, const std::string& name) const {
        for (int i = 0; i < header().e_shnum; ++i) {
            const Elf64_Shdr table = sectionHeader(i);
            if (table.sh_type != tableType) continue;
            const Elf64_Shdr strings = sectionHeader(static_cast<int>(table.sh_link));
            for (size_t at = table.sh_offset; at + sizeof(Elf64_Sym) <= table.sh_offset + table.sh_size;
                 at += sizeof(Elf64_Sym)) {
                const Elf64_Sym sym = get<Elf64_Sym>(at);
                if (name == bytes.c_str() + strings.sh_offset + sym.st_name) return at;
            }
        }
        throw std::runtime_error("no symbol " + name);
    }
    // Where the dynamic relocation of the given address lies in the file.
    size_t relocationAt(uint64_t address) const {
        for (int i = 0; i < header().e_shnum; ++i) {
            const Elf64_Shdr table = sectionHeader(i);
            if (table.sh_type != SHT_RELA) continue;
            for (size_t at = table.sh_offset; at + sizeof(Elf64_Rela) <= table.sh_offset + table.sh_size;
                 at += sizeof(Elf64_Rela))
                if (get<Elf64_Rela>(at).r_offset == address) return at;
        }
        throw std::runtime_error("no relocation");
    }
    Elf64_Sym symbol(size_t at) const { return get<Elf64_Sym>(at); }
    // The loader's symbol `name`, patched.
    template <typename Patch>
    void patchSymbol(const std::string& name, Patch patch) {
        const size_t at = symbolAt(SHT_DYNSYM, name);
        Elf64_Sym sym = symbol(at);
        patch(sym);
        put(at, sym);
    }
};

}  // namespace volmar::testing
