// The one place where path bytes become shell text and back. Quoting must hold for every byte
// string, since a file name can hold any byte but '/' and NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace framework {

// Shell text that sh and bash read as one word with exactly these bytes: A-Z a-z 0-9 _ . / -
// and the bytes 0x80 to 0xFF stand as they are, a newline stands inside single quotes (after a backslash it would be a
// line continuation, which the shell removes), every other byte follows a backslash.
std::string shellQuote(std::string_view bytes);

// The bytes of one shell word: backslash escapes (a backslash-newline outside quotes is removed),
// '...' runs, and "..." runs in which a backslash escapes only $ ` " \ and newline. No expansion
// happens. Nullopt for an unterminated quote.
std::optional<std::string> shellUnquote(std::string_view text);

}  // namespace framework
