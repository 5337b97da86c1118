// The file types and their registration.
#include "filetypes1.h"

namespace kelvaro::FileTypes1 {

framework::Ref<framework::FileType> pAny;
framework::Ref<framework::FileType> pJpeg;
framework::Ref<framework::FileType> pImageMpo;

namespace {

struct FileTypeRow {
    framework::Ref<framework::FileType> *reference;
    const char *name, *extensions, *macType, *macCreator;
};

const FileTypeRow fileTypeTable[] = {
    {&pAny, "special/any", "", "????", "????"},
    {&pJpeg, "image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw"},
    {&pImageMpo, "image/mpo", ".mpo;.MPO", "", ""},
};

}  // namespace

void Initialize() {
    for (const auto &row : fileTypeTable) {
        auto type = framework::make<framework::FileType>();
        *row.reference = type;
        type->setName(row.name);
        type->setExtensions(row.extensions);
        type->setMacType(row.macType);
        type->setMacCreator(row.macCreator);
        // Converting the type to text is what registers it; the name itself is not needed.
        (void)type->toText();
    }
}

void Finalize() {
    for (const auto &row : fileTypeTable)
        row.reference->reset();
}

}  // namespace kelvaro::FileTypes1
