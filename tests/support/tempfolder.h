// Test helpers for real files: a fresh folder per test under the temporary folder ($TMPDIR, else
// /tmp), removed afterwards with all it holds (read-only folders included), and whole-file reads
// and writes on path bytes. A test whose process ends early still removes its folders: by exit()
// through a handler, in a death test's child through exitNow().
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace kelvarotest {

namespace detail {

inline void removeTree(const std::string &path) {
    // Tests leave folders read-only; give them back their write bit so they can be emptied.
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path, error);
}

// Every folder of a live TempFolder, with the process that made it: a forked child that ends
// must not remove its parent's folders. Never destroyed, so that it outlives static folders.
inline std::map<std::string, pid_t> &liveFolders() {
    static auto *folders = new std::map<std::string, pid_t>;
    return *folders;
}

// Removes the folders that this process made and still holds.
inline void removeLiveFolders() {
    auto &folders = liveFolders();
    for (auto it = folders.begin(); it != folders.end();) {
        if (it->second == getpid()) {
            removeTree(it->first);
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
}

inline std::string temporaryFolder() {
    const char *tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

}  // namespace detail

inline constexpr std::string_view FolderPrefix = "kelvaro-test-";

class TempFolder {
public:
    TempFolder() {
        // exit() skips the destructors of the folders on the stack.
        static const bool handlerInstalled = std::atexit(detail::removeLiveFolders) == 0;
        (void)handlerInstalled;
        std::string name = detail::temporaryFolder() + "/" + std::string(FolderPrefix) + "XXXXXX";
        if (!mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed in " + detail::temporaryFolder());
        path_ = name;
        detail::liveFolders()[path_] = getpid();
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder() {
        auto &folders = detail::liveFolders();
        const auto it = folders.find(path_);
        if (it == folders.end())
            return;  // removed already, at exit
        const bool ours = it->second == getpid();
        folders.erase(it);
        if (ours)
            detail::removeTree(path_);
    }

    const std::string &path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// Ends the process at once with status, without the toolkit's tear-down or any destructor, after
// removing the folders it made: how a death test's child ends.
[[noreturn]] inline void exitNow(int status) {
    detail::removeLiveFolders();
    std::_Exit(status);
}

inline void writeFile(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("could not write " + path);
}

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("could not read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
inline std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

// Points $TMPDIR at a folder of its own while it lives, so that a test can see what the processes
// it starts (a death test's child) leave behind there; the earlier value comes back at the end.
class TemporaryFolderOfChildren {
public:
    TemporaryFolderOfChildren() {
        if (const char *now = std::getenv("TMPDIR"))
            saved_ = now;
        setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    TemporaryFolderOfChildren(const TemporaryFolderOfChildren &) = delete;
    TemporaryFolderOfChildren &operator=(const TemporaryFolderOfChildren &) = delete;
    ~TemporaryFolderOfChildren() {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // The test folders in there; others (the toolkit's runtime folder, say) are not the tests'.
    std::vector<std::string> leftBehind() const {
        std::vector<std::string> names = entriesOf(folder_.path());
        std::erase_if(names, [](const std::string &n) { return !n.starts_with(FolderPrefix); });
        return names;
    }

private:
    TempFolder folder_;
    std::optional<std::string> saved_;
};

}  // namespace kelvarotest
