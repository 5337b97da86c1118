// The menu tree.
#include "framework/menu.h"

namespace framework {

// Only direct children are searched; the first child whose Name matches wins.
Ref<MenuItem> MenuItem::Child(std::string_view name) const {
    for (const auto &c : children_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

// Preorder search: each child is tested before its own subtree, and that subtree before later
// siblings, so a deep match under an earlier child beats a later sibling's.
Ref<MenuItem> MenuItem::findItem(std::string_view name) const {
    for (const auto &c : children_) {
        if (c->Name() == name)
            return c;
        if (Ref<MenuItem> below = c->findItem(name))
            return below;
    }
    return nullptr;
}

Ref<MenuItem> MenuItem::Item(int32_t index) const {
    if (index < 0 || index >= Count())
        throw OutOfBoundsException("menu item " + std::to_string(index));
    return children_[static_cast<size_t>(index)];
}

}  // namespace framework
