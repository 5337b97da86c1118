// Delegate binding errors.
#include "framework/events.h"

namespace framework::detail {

// Throws ProgrammingError naming both signatures; declared is copied into a std::string so the
// message can be concatenated.
void throwSignatureMismatch(std::string_view declared, const std::string &actual) {
    throw ProgrammingError("a delegate declared " + std::string(declared) +
                           " was made of a method " + actual);
}

}  // namespace framework::detail
