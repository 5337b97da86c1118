// MemoryBlock: a counted block of bytes, zero-filled when made.
#pragma once

#include "framework/object.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace framework {

class MemoryBlock : public Object {
public:
    // A zero-filled block; nil when size is negative or the memory cannot be had.
    static Ref<MemoryBlock> New(int32_t size);

    int32_t Size() const { return size_; }

    // Byte order of the multi-byte setters; little-endian unless set otherwise.
    bool LittleEndian = true;
    // Values stored at a byte offset; one that does not fit in the block raises
    // OutOfBoundsException.
    void Byte(int32_t offset, uint8_t value) { store(offset, value, 1); }
    void Int8Value(int32_t offset, int8_t value) { store(offset, static_cast<uint8_t>(value), 1); }
    void UShort(int32_t offset, uint16_t value) { store(offset, value, 2); }
    void UInt16Value(int32_t offset, uint16_t value) { store(offset, value, 2); }
    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }

private:
    void store(int32_t offset, uint32_t value, int32_t bytes);
    MemoryBlock(int32_t size, std::unique_ptr<uint8_t[]> bytes)
        : size_(size), bytes_(std::move(bytes)) {}
    int32_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace framework
