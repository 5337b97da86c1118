// File types and the framework's registry of them. A registration belongs to the FileType that
// made it, so withdrawing one type never touches another of the same name.
#include "framework/filetype.h"

#include "framework/strings.h"

#include <algorithm>

namespace framework {

namespace {

struct Entry {
    const void *owner;
    FileTypeRegistration registration;
};

// Never destroyed: file types held in static references are released after function-local
// statics are gone, and their withdrawal still needs the registry.
std::vector<Entry> &registry() {
    static auto *entries = new std::vector<Entry>;
    return *entries;
}

std::vector<std::string> extensionList(std::string_view extensions) {
    std::vector<std::string> list;
    for (auto &e : Split(extensions, ";"))
        if (!e.empty())
            list.push_back(std::move(e));
    return list;
}

}  // namespace

FileType::~FileType() { withdraw(); }

void FileType::change(std::string &field, std::string_view value) {
    withdraw();
    field = value;
}

void FileType::withdraw() {
    if (registered_)
        RuntimeWithdrawFileType(this);
    registered_ = false;
}

std::string FileType::toText() {
    if (!registered_) {
        RuntimeRegisterFileType(this, name_, macCreator_, macType_, extensions_);
        registered_ = true;
    }
    return name_;
}

void RuntimeRegisterFileType(const void *owner, std::string_view name, std::string_view creator,
                             std::string_view type, std::string_view extensions) {
    RuntimeWithdrawFileType(owner);
    registry().push_back({owner, {std::string(name), std::string(creator), std::string(type),
                                  extensionList(extensions)}});
}

void RuntimeWithdrawFileType(const void *owner) {
    std::erase_if(registry(), [owner](const Entry &e) { return e.owner == owner; });
}

std::vector<FileTypeRegistration> registeredFileTypes() {
    std::vector<FileTypeRegistration> list;
    for (const auto &e : registry())
        list.push_back(e.registration);
    return list;
}

bool fileTypeMatches(std::string_view typeName, std::string_view fileName) {
    return std::any_of(registry().begin(), registry().end(), [&](const Entry &e) {
        if (e.registration.name != typeName)
            return false;
        return std::any_of(e.registration.extensions.begin(), e.registration.extensions.end(),
                           [&](const std::string &ext) {
                               return fileName.size() > ext.size() && fileName.ends_with(ext);
                           });
    });
}

}  // namespace framework
