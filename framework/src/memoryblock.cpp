// MemoryBlock allocation.
#include "framework/memoryblock.h"

#include <new>
#include <string>

namespace framework {

// A negative size gives nil; size 0 still allocates one byte so the block owns a real buffer, and
// the trailing () zeroes every byte. A failed allocation returns nil instead of throwing.
Ref<MemoryBlock> MemoryBlock::New(int32_t size) {
    if (size < 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
    if (!bytes)
        return nullptr;
    return Ref<MemoryBlock>::adopt(new MemoryBlock(size, std::move(bytes)));
}

void MemoryBlock::store(int32_t offset, uint32_t value, int32_t bytes) {
    // The check is written as offset > size_ - bytes so that offset + bytes cannot overflow: with
    // size_ 8 and bytes 4, offsets 0 to 4 pass.
    if (offset < 0 || bytes > size_ || offset > size_ - bytes)
        throw OutOfBoundsException("offset " + std::to_string(offset) + " in a block of " +
                                   std::to_string(size_) + " bytes");
    for (int32_t i = 0; i < bytes; ++i) {
        // With LittleEndian, storing 0x11223344 in 4 bytes writes 0x44 first; otherwise 0x11
        // first.
        const int32_t shift = 8 * (LittleEndian ? i : bytes - 1 - i);
        bytes_[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(value >> shift);
    }
}

}  // namespace framework
