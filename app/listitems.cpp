// Reading the drop list into checked items.
#include "listitems.h"

#include "framework/folderitem.h"
#include "framework/strings.h"

#include <sys/stat.h>

namespace kelvaro {

namespace {

bool validUtf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 0;
        uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size())
            return false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
            codePoint > 0x10FFFF)
            return false;
        at += length;
    }
    return true;
}

const char *const notWrittenAsDropped = "not a path written as a dropped file's path is";

}  // namespace

// The written form is checked first: a line with an unescaped blank, quote or shell sign would run
// as more than one word, and a NUL byte, which no file name holds, would cut the command line
// short.
std::optional<std::string> sourceRefusal(const std::string &line) {
    if (line.empty())
        return std::nullopt;
    const auto file = framework::GetFolderItem(line, framework::PathModeShell);
    if (!file || file->ShellPath() != line || line.find('\0') != std::string::npos)
        return notWrittenAsDropped;
    struct stat st;
    if (stat(file->NativePath().c_str(), &st) != 0)
        return "no such file";
    if (S_ISDIR(st.st_mode))
        return "a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "not a plain file";
    return std::nullopt;
}

bool fitsTheList(std::string_view shellPath) {
    // The text area turns U+2028, U+2029 and its frame marks U+FDD0 and U+FDD1 into line breaks,
    // and a no-break space into a plain one. In UTF-8 none of these bytes can start inside
    // another character, so finding them as bytes finds exactly those characters.
    constexpr std::string_view changedByTheField[] = {
        "\r", "\n",
        "\xC2\xA0",                     // U+00A0
        "\xE2\x80\xA8", "\xE2\x80\xA9",  // U+2028, U+2029
        "\xEF\xB7\x90", "\xEF\xB7\x91",  // U+FDD0, U+FDD1
    };
    if (!validUtf8(shellPath))
        return false;
    for (const std::string_view sequence : changedByTheField)
        if (shellPath.find(sequence) != std::string_view::npos)
            return false;
    return true;
}

ListItems::ListItems(std::string_view list, size_t linesPerItem)
    : lines_(framework::Split(list, framework::Chr(13))), linesPerItem_(linesPerItem) {}

std::optional<std::vector<std::string>> ListItems::item(size_t index) {
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(index * linesPerItem_);
    std::vector<std::string> paths(first, first + static_cast<std::ptrdiff_t>(linesPerItem_));
    std::vector<std::optional<std::string>> reasons;
    bool refused = false;
    for (const std::string &path : paths)
        refused |= reasons.emplace_back(sourceRefusal(path)).has_value();
    if (!refused)
        return paths;
    for (size_t i = 0; i < paths.size(); ++i)
        skipped_.push_back({paths[i], reasons[i].value_or("the other file of its pair was skipped")});
    return std::nullopt;
}

// The lines after the last item, but for the empty rest after the final Chr(13). A last line
// without its Chr(13) is not used (nor, in a photoscope list, the one before it that it would
// pair); otherwise the one line left is the last of an odd number of photoscope files.
std::vector<ListItems::Skipped> ListItems::unusedLines() const {
    const bool lastLineUnended = !lines_.back().empty();
    std::vector<Skipped> unused;
    for (size_t i = size() * linesPerItem_; i < lines_.size(); ++i)
        if (!lines_[i].empty())
            unused.push_back({lines_[i], lastLineUnended
                                             ? "not used, since the list's last line has no line "
                                               "break at its end"
                                             : "no second file to make a pair with"});
    return unused;
}

std::string ListItems::skippedMessage() const {
    std::vector<Skipped> all = skipped_;
    for (Skipped &unused : unusedLines())
        all.push_back(std::move(unused));
    if (all.empty())
        return {};
    std::string message = "These lines of the list were skipped:";
    bool typedWrongly = false;
    for (const Skipped &s : all) {
        message += '\n' + (s.line.empty() ? std::string("(an empty line)") : s.line) + ": " + s.reason;
        typedWrongly |= s.reason == notWrittenAsDropped;
    }
    if (typedWrongly)
        message += "\n\nA path begins with / and has a \\ before each blank, quote or sign such "
                   "as ; & $ in it. Dropping the files onto the list writes them so.";
    return message;
}

}  // namespace kelvaro
