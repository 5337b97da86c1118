// Choosing the source files: what the drop targets accept, and how a chosen file becomes a source.
#include "selection.h"

#include "framework/dragitem.h"

namespace kelvaro {

void acceptSourceDrops(framework::RectControl &control) {
    control.AcceptPictureDrop();
    control.AcceptFileDrop("image/mpo");
    control.AcceptTextDrop();
}

void chooseSource(const framework::Ref<framework::FolderItem> &file, std::string &path,
                  framework::TextField &field) {
    if (!file || !file->Exists())
        return;
    path = file->ShellPath();
    field.setText(path);
}

framework::Ref<framework::FolderItem> droppedFile(framework::DragItem &obj) {
    return obj.FolderItemAvailable() ? obj.FolderItem() : nullptr;
}

}  // namespace kelvaro
