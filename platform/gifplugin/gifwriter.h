// Writing a GIFZQM object as a GIF89a file.
#pragma once

#include "objects.h"

namespace gifplugin {

// Writes the logical screen and then every block in the order added, through a temporary file in
// the target's folder that is renamed over path only when the whole file is written; the new file
// gets the mode of a newly created file (0666 less the umask). False when the GIF cannot be
// written as built (no screen, a frame without enough index bytes, a sub-block outside 1..255
// bytes, a size outside 16 bits, ...) or the system refuses; then the temporary file is gone and
// an earlier file at path is untouched. The second sub-block of a "NETSCAPE2.0" application
// extension is always written as 01 00 00: loop forever.
bool writeGif(const char *path, const GIFZQM &gif);

}  // namespace gifplugin
