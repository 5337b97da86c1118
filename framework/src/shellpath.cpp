// Shell quoting of path bytes, and reading such shell text back.
#include "shellpath.h"

namespace framework {

namespace {

// Bytes 0x80 to 0xFF are never special to the shell, in any locale; left as they are, a UTF-8
// name stays valid UTF-8 and reads back in a text field as it was.
bool standsAsItIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '/' || c == '-' || c >= 0x80;
}

bool escapableInDoubleQuotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

// Appends the run that starts after an opening double quote; the index after the closing one,
// or nullopt when there is none.
std::optional<size_t> appendDoubleQuoted(std::string_view text, size_t at, std::string &out) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"')
            return at + 1;
        if (c == '\\' && at + 1 < text.size() && escapableInDoubleQuotes(text[at + 1])) {
            if (text[at + 1] != '\n')
                out += text[at + 1];
            at += 2;
            continue;
        }
        out += c;
        ++at;
    }
    return std::nullopt;
}

}  // namespace

std::string shellQuote(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        if (standsAsItIs(static_cast<unsigned char>(c))) {
            text += c;
        } else if (c == '\n') {
            text += "'\n'";
        } else {
            text += '\\';
            text += c;
        }
    }
    return text;
}

std::optional<std::string> shellUnquote(std::string_view text) {
    std::string bytes;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\' && at + 1 < text.size()) {
            if (text[at + 1] != '\n')
                bytes += text[at + 1];
            at += 2;
        } else if (c == '\'') {
            const size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            bytes.append(text.substr(at + 1, close - at - 1));
            at = close + 1;
        } else if (c == '"') {
            const std::optional<size_t> next = appendDoubleQuoted(text, at + 1, bytes);
            if (!next)
                return std::nullopt;
            at = *next;
        } else {
            // Includes a backslash at the very end, which the shell also keeps.
            bytes += c;
            ++at;
        }
    }
    return bytes;
}

}  // namespace framework
