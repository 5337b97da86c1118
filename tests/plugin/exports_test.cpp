// The built library as a file: where it lies, what it exports and what it needs. Read from its
// ELF dynamic section and dynamic symbol table, so no tool has to be installed.
#include "tempfolder.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads a 64-bit ELF held whole in memory; every structured read goes through at, which checks
// bounds.
class ElfImage {
public:
    explicit ElfImage(const std::string &path) : bytes_(kelvarotest::readFile(path)) {}

    bool valid() const {
        // Needs at least a full ELF header, the ELF magic and the 64-bit class, because the other
        // members read Elf64 layouts.
        return bytes_.size() >= sizeof(Elf64_Ehdr) && std::memcmp(bytes_.data(), ELFMAG, SELFMAG) == 0 &&
               bytes_[EI_CLASS] == ELFCLASS64;
    }

    // Names of the global and weak symbols the library defines for others to find.
    std::vector<std::string> exportedSymbols() const {
        std::vector<std::string> names;
        for (const Elf64_Shdr &section : sections()) {
            if (section.sh_type != SHT_DYNSYM)
                continue;
            // A dynamic symbol table's sh_link names the section that holds its names.
            const Elf64_Shdr strings = sections()[section.sh_link];
            // Starts at 1 because entry 0 of an ELF symbol table is the null symbol.
            for (size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
                const auto symbol = at<Elf64_Sym>(section.sh_offset + i * sizeof(Elf64_Sym));
                const int binding = ELF64_ST_BIND(symbol.st_info);
                // Undefined symbols are ones the library needs rather than defines, so they are
                // skipped, as are local ones.
                if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                    names.push_back(stringAt(strings, symbol.st_name));
            }
        }
        return names;
    }

    // The libraries the dynamic section names as needed.
    std::vector<std::string> neededLibraries() const {
        std::vector<std::string> names;
        for (const Elf64_Shdr &section : sections()) {
            if (section.sh_type != SHT_DYNAMIC)
                continue;
            // DT_NEEDED values are offsets into the string table that this section's sh_link
            // names.
            const Elf64_Shdr strings = sections()[section.sh_link];
            for (size_t i = 0; i < section.sh_size / sizeof(Elf64_Dyn); ++i) {
                const auto entry = at<Elf64_Dyn>(section.sh_offset + i * sizeof(Elf64_Dyn));
                if (entry.d_tag == DT_NEEDED)
                    names.push_back(stringAt(strings, entry.d_un.d_val));
            }
        }
        return names;
    }

private:
    template <typename T>
    T at(size_t offset) const {
        // A read past the end fails the test and yields a zeroed T, so callers go on with zero
        // counts and offsets.
        T value{};
        if (offset + sizeof(T) <= bytes_.size())
            std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        else
            ADD_FAILURE() << "the file ends before offset " << offset;
        return value;
    }

    std::vector<Elf64_Shdr> sections() const {
        const auto header = at<Elf64_Ehdr>(0);
        std::vector<Elf64_Shdr> result;
        for (size_t i = 0; i < header.e_shnum; ++i)
            result.push_back(at<Elf64_Shdr>(header.e_shoff + i * header.e_shentsize));
        return result;
    }

    std::string stringAt(const Elf64_Shdr &strings, size_t offset) const {
        const size_t start = strings.sh_offset + offset;
        // An offset past the file gives an empty name; otherwise the name runs to its NUL, or at
        // worst to the end of bytes_, whose c_str ends in one.
        if (start >= bytes_.size())
            return {};
        return std::string(bytes_.c_str() + start);
    }

    std::string bytes_;
};

TEST(PluginLibrary, LiesAmongThePluginsOfTheBundle) {
    EXPECT_EQ(std::string(ZQM_PLUGIN_PATH), std::string(KELVARO_BUNDLE_DIR) + "/plugins/libZQMVermilune.so");
}

TEST(PluginLibrary, ExportsPluginMainAlone) {
    const ElfImage image(ZQM_PLUGIN_PATH);
    ASSERT_TRUE(image.valid());
    // The list must be exactly PluginMain, so any other defined global or weak symbol fails.
    EXPECT_EQ(image.exportedSymbols(), std::vector<std::string>{"PluginMain"});
}

TEST(PluginLibrary, NeedsNeitherQtNorTheFramework) {
    const ElfImage image(ZQM_PLUGIN_PATH);
    ASSERT_TRUE(image.valid());
    const std::vector<std::string> needed = image.neededLibraries();
    // An empty list would pass the loop below without checking anything, so it fails on its own.
    EXPECT_FALSE(needed.empty()) << "the dynamic section was not found";
    for (const std::string &library : needed) {
        // Substring tests: any needed name containing Qt or kelvaro fails.
        EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
        EXPECT_EQ(library.find("kelvaro"), std::string::npos) << library;
    }
}

}  // namespace
