// MemoryBlock allocation.
#include "framework/memoryblock.h"

#include <new>

namespace framework {

Ref<MemoryBlock> MemoryBlock::New(int32_t size) {
    if (size < 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
    if (!bytes)
        return nullptr;
    return Ref<MemoryBlock>::adopt(new MemoryBlock(size, std::move(bytes)));
}

}  // namespace framework
