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
    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }

private:
    MemoryBlock(int32_t size, std::unique_ptr<uint8_t[]> bytes)
        : size_(size), bytes_(std::move(bytes)) {}
    int32_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace framework
