// What a drop carries, item by item: files, pictures and text. A DragItem stands at one item at a
// time; NextItem moves it on.
#pragma once

#include "framework/folderitem.h"
#include "framework/object.h"
#include "framework/picture.h"

#include <string>
#include <vector>

namespace framework {

class DragItem : public Object {
public:
    struct Item {
        Ref<framework::FolderItem> file;
        Ref<framework::Picture> picture;
        std::string text;
        bool hasText = false;
    };

    explicit DragItem(std::vector<Item> items) : items_(std::move(items)) {}

    bool FolderItemAvailable() const { return current() && current()->file; }
    // The current item's file, or nil.
    Ref<framework::FolderItem> FolderItem() const {
        return current() ? current()->file : nullptr;
    }
    bool PictureAvailable() const { return current() && current()->picture; }
    Ref<framework::Picture> Picture() const { return current() ? current()->picture : nullptr; }
    bool TextAvailable() const { return current() && current()->hasText; }
    std::string Text() const { return current() ? current()->text : std::string(); }

    // Moves to the next item; False (and no move) when this was the last.
    bool NextItem() {
        if (index_ + 1 >= items_.size())
            return false;
        ++index_;
        return true;
    }

private:
    const Item *current() const { return index_ < items_.size() ? &items_[index_] : nullptr; }
    std::vector<Item> items_;
    size_t index_ = 0;
};

}  // namespace framework
