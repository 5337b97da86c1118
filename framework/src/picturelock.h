// What a plug-in sees of a picture while it holds a description lock: a row-table bitmap record at
// its published byte offsets and the table of row addresses it points to. The picture owns it, so
// a lock that a plug-in never releases ends with its picture and never describes another.
#pragma once

#include "pluginapi.h"

#include <cstdint>
#include <vector>

namespace framework {

struct PictureLock {
    std::vector<unsigned char> record = std::vector<unsigned char>(RowTableRecordSize, 0);
    std::vector<uint32_t *> rows;
    int locks = 0;
};

}  // namespace framework
