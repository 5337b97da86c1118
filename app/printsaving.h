// Saving a print as a JPEG file beside its MPO file.
#pragma once

#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <string>

namespace kelvaro {

// Saves print as a JPEG at shellPath while the calling thread does with events what meanwhile
// says; answers what the user is told, with the system's reason, when it could not be, and
// nothing when it was written.
std::string savePrint(const framework::Ref<framework::Picture> &print, const std::string &shellPath,
                      framework::Meanwhile meanwhile);

}  // namespace kelvaro
