// Menus: a tree of MenuItems under a MenuBar. One MenuBar object may serve several windows; each
// window shows its own toolkit menu bar built from it. The quit item ends the program; the items
// named EditUndo, EditCut, EditCopy, EditPaste, EditClear and EditSelectAll do the standard edit
// action on the focused text control and are enabled only where it applies (AutoEnable).
#pragma once

#include "framework/object.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class MenuItem : public Object {
public:
    MenuItem() = default;

    const std::string &Name() const { return name_; }
    void setName(std::string_view name) { name_ = name; }
    // "-" makes a separator; "&" marks the mnemonic.
    const std::string &Text() const { return text_; }
    void setText(std::string_view text) { text_ = text; }
    // "Cmd+Q" style; Cmd is the platform's command key (Ctrl here). Unset until set.
    const std::optional<std::string> &KeyboardShortcut() const { return shortcut_; }
    void setKeyboardShortcut(std::string_view shortcut) { shortcut_ = std::string(shortcut); }
    bool AutoEnable() const { return autoEnable_; }
    void setAutoEnable(bool on) { autoEnable_ = on; }

    void Append(Ref<MenuItem> item) { children_.push_back(std::move(item)); }
    // The direct child of that name, or nil.
    Ref<MenuItem> Child(std::string_view name) const;
    // The item of that name anywhere below this one, or nil.
    Ref<MenuItem> findItem(std::string_view name) const;
    int32_t Count() const { return static_cast<int32_t>(children_.size()); }
    // Raises OutOfBoundsException for an index outside 0..Count()-1.
    Ref<MenuItem> Item(int32_t index) const;

    virtual bool quitsApplication() const { return false; }

private:
    std::string name_, text_;
    std::optional<std::string> shortcut_;
    bool autoEnable_ = true;
    std::vector<Ref<MenuItem>> children_;
};

// Its action is the framework's quit.
class QuitMenuItem : public MenuItem {
public:
    bool quitsApplication() const override { return true; }
};

class MenuBar : public MenuItem {};

}  // namespace framework
