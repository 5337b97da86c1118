// The list mode: MPO files dropped onto the drop field, one shell path per line, and a step run
// over them item after item.
#pragma once

#include "framework/controls.h"
#include "framework/dragitem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvaro {

// Runs start over the items of list, linesPerItem lines each (2 for photoscope, 1 for loreo),
// each started only once flag has gone back to 0. Lines that may not be handed over are skipped
// and named in one message at the end. The run ends early, before the next item, once mustStop
// answers true (the user quit or closed the window). Answers whether every item was handed over:
// not when the list was too short, nor when the run ended early.
bool runList(const std::string &list, size_t linesPerItem, const int32_t &flag,
             const std::function<void(const std::vector<std::string> &shellPaths)> &start,
             const std::function<bool()> &mustStop);

// Appends every file of the drop to field as one line; those whose names cannot be a line are
// named in a message. A field that holds just "done", as "process list" leaves it, gives way to
// the dropped files; a last line typed without its line break gets one before them.
void addDroppedFiles(framework::DragItem &obj, framework::TextArea &field);

}  // namespace kelvaro
