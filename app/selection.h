// Choosing the source files: what the drop targets accept, and how a chosen file becomes a source.
#pragma once

#include "framework/controls.h"
#include "framework/dragitem.h"
#include "framework/folderitem.h"

#include <string>

namespace kelvaro {

// The drop kinds of the path fields, the select buttons and the drop list, in this order:
// pictures, MPO files, text.
void acceptSourceDrops(framework::RectControl &control);

// Stores a chosen file's shell path as the source's path and shows it in its field. Nil or a
// file that does not exist changes nothing.
void chooseSource(const framework::Ref<framework::FolderItem> &file, std::string &path,
                  framework::TextField &field);

// The file a drop brings: only its first item counts, and only when it is a file; else nil.
framework::Ref<framework::FolderItem> droppedFile(framework::DragItem &obj);

}  // namespace kelvaro
