// The drop list as the list buttons read it: its lines taken one at a time ("loreo") or two at a
// time ("photoscope"), each line checked just before it is handed over. A line is handed over
// only when it names a regular file by a path written as a dropped file's path is written, or
// when it is empty (the step then says that no file is chosen). Anything else would reach the
// shell as command text or hand exiftool a folder or a pipe. Knows no window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// Whether a file's shell path can stand as one line of the list and be read back the same: a
// line break (also U+2028 and U+2029, which the text field turns into one) would cut it in two, a
// no-break space would come back as a plain one, and bytes that are not UTF-8 would not survive
// the text field.
bool fitsTheList(std::string_view shellPath);

// Why a shell path may not be handed over to a step as its source, as words that follow it in a
// message ("no such file", "a folder, not a file"); nullopt when it may. Empty text may: the
// step then says that no file is chosen.
std::optional<std::string> sourceRefusal(const std::string &shellPath);

class ListItems {
public:
    // list: the drop field's text, its lines ending in Chr(13); linesPerItem: 1 or 2.
    ListItems(std::string_view list, size_t linesPerItem);

    // The number of items: the whole groups of lines before the list's last line, which is the
    // empty rest after the final Chr(13) of a dropped list. 0 when the list is too short.
    size_t size() const { return (lines_.size() - 1) / linesPerItem_; }

    // The shell paths of the item at index, checked now; nullopt when one of its lines may not
    // be handed over, and then all its lines are kept for skippedMessage.
    std::optional<std::vector<std::string>> item(size_t index);

    // One message naming every line of the items refused so far, each with its reason, and, for a
    // run that has come to its end, every file that no item holds (the last file of a photoscope
    // list of an odd number, a last line typed without its line break); empty when every line
    // was handed over.
    std::string skippedMessage() const;

private:
    struct Skipped {
        std::string line, reason;
    };
    std::vector<Skipped> unusedLines() const;

    std::vector<std::string> lines_;
    size_t linesPerItem_;
    std::vector<Skipped> skipped_;
};

}  // namespace kelvaro
