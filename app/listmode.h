// The list mode: MPO files dropped onto the drop field, one shell path per line, and a step run
// over them item after item.
#pragma once

#include "listreport.h"

#include "framework/controls.h"
#include "framework/dragitem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvaro {

// Runs start over the items of list, linesPerItem lines each (2 for photoscope, 1 for loreo),
// each started only once flag has gone back to 0, and then waits for the reports that report
// awaits. Shows no message: what there is to tell goes into report, to be told once the run has
// ended; the lines that may not be handed over are skipped and named there last. The run ends
// early, before the next item or while it waits, once mustStop answers true (the user quit or
// closed the window). Answers whether every item was handed over and reported: not when the list
// was too short (report then says so), nor when the run ended early.
bool runList(const std::string &list, size_t linesPerItem, const int32_t &flag,
             const std::function<void(const std::vector<std::string> &shellPaths)> &start,
             const std::function<bool()> &mustStop, ListReport &report);

// Appends every file of the drop to field as one line. A field that holds just "done", as
// "process list" leaves it, gives way to the dropped files; a last line typed without its line
// break gets one before them. Answers the message that names the files whose names cannot be a
// line, or nothing when there are none.
std::string addDroppedFiles(framework::DragItem &obj, framework::TextArea &field);

}  // namespace kelvaro
