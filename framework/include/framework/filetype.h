// File types: a name with extensions that drop targets refer to by name. Converting a type to
// text registers it with the framework once; changing any of its fields, or its destruction,
// withdraws that registration.
#pragma once

#include "framework/object.h"

#include <string>
#include <string_view>
#include <vector>

namespace framework {

class FileType : public Object {
public:
    ~FileType() override;

    const std::string &Name() const { return name_; }
    void setName(std::string_view v) { change(name_, v); }
    // ";"-separated, each with its dot: ".jpg;.jpeg".
    const std::string &Extensions() const { return extensions_; }
    void setExtensions(std::string_view v) { change(extensions_, v); }
    const std::string &MacType() const { return macType_; }
    void setMacType(std::string_view v) { change(macType_, v); }
    const std::string &MacCreator() const { return macCreator_; }
    void setMacCreator(std::string_view v) { change(macCreator_, v); }

    bool registered() const { return registered_; }
    // The conversion to text: registers the type (once) and gives its name.
    std::string toText();

private:
    void change(std::string &field, std::string_view value);
    void withdraw();

    std::string name_, extensions_, macType_, macCreator_;
    bool registered_ = false;
};

struct FileTypeRegistration {
    std::string name, creator, type;
    std::vector<std::string> extensions;
};

// Registers a type with the framework; the entry stays until withdrawn by its owner.
void RuntimeRegisterFileType(const void *owner, std::string_view name, std::string_view creator,
                             std::string_view type, std::string_view extensions);
void RuntimeWithdrawFileType(const void *owner);
// The registered types, oldest first.
std::vector<FileTypeRegistration> registeredFileTypes();
// Whether a registered type of that name lists the name's extension (matched exactly, so ".MPO"
// must be listed to match "X.MPO").
bool fileTypeMatches(std::string_view typeName, std::string_view fileName);

}  // namespace framework
