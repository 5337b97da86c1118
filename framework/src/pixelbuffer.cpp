// Pixel buffers of a size worth it are mappings of their own, unmapped when freed, so that their
// memory goes back to the system at once, and so that the unmapping can be done elsewhere.
//
// Unmapping costs time in proportion to the pages (a 24 MP print's 414 MB took 32 to 56 ms), and
// a picture is often freed on the main thread when a canvas gets a new one: large buffers are
// unmapped by a thread of their own instead. It unmaps them a slice at a time, because the kernel
// holds the process's map locked while it unmaps, and every thread that maps memory meanwhile
// (for a thread's stack, a heap block or another picture) waits: whole, the 414 MB held the main
// thread starting a helper thread for 120 ms.
#include "pixelbuffer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

namespace framework {

namespace {

// Below this, the heap serves well: the buffer is small beside what a picture of a photograph
// holds, and a mapping costs a system call and at least a page.
constexpr size_t MappedFrom = size_t{256} << 10;
// From here, unmapping takes a millisecond or more.
constexpr size_t UnmappedAsideFrom = size_t{4} << 20;
// The most unmapped at once aside, about a millisecond's work.
constexpr size_t UnmappedSlice = size_t{8} << 20;

void unmap(void *pixels, size_t bytes) { ::munmap(pixels, bytes); }

void unmapInSlices(void *pixels, size_t bytes) {
    auto *start = static_cast<unsigned char *>(pixels);
    for (size_t done = 0; done < bytes; done += UnmappedSlice)
        unmap(start + done, std::min(UnmappedSlice, bytes - done));
}

// The thread that unmaps large buffers, one after another in the order they were freed. It is
// started with the first such buffer and runs until the process ends; its state is never
// destroyed, so that a picture freed while the process ends still finds it.
class Unmapper {
public:
    static Unmapper &instance() {
        static Unmapper *const unmapper = new Unmapper;
        return *unmapper;
    }

    void unmapAside(void *pixels, size_t bytes) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!started_ && !start()) {
                unmap(pixels, bytes);
                return;
            }
            waiting_.emplace_back(pixels, bytes);
        }
        wake_.notify_one();
    }

private:
    Unmapper() = default;

    // Under mutex_. False when the system starts no thread: the buffer is unmapped where it is
    // freed, as is every later one, until a start succeeds.
    bool start() {
        try {
            std::thread([this] { run(); }).detach();
            started_ = true;
        } catch (const std::system_error &) {
        }
        return started_;
    }

    [[noreturn]] void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty(); });
            const auto [pixels, bytes] = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            unmapInSlices(pixels, bytes);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<void *, size_t>> waiting_;
    bool started_ = false;
};

}  // namespace

PixelBuffer allocatePixels(size_t count) {
    if (count > SIZE_MAX / sizeof(uint32_t))
        return {};
    const size_t bytes = count * sizeof(uint32_t);
    if (bytes < MappedFrom)
        return PixelBuffer(new (std::nothrow) uint32_t[count], PixelRelease{0});
    void *pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED)
        return {};
    return PixelBuffer(static_cast<uint32_t *>(pixels), PixelRelease{bytes});
}

void PixelRelease::operator()(uint32_t *pixels) const {
    if (mappedBytes == 0)
        delete[] pixels;
    else if (mappedBytes < UnmappedAsideFrom)
        unmap(pixels, mappedBytes);
    else
        Unmapper::instance().unmapAside(pixels, mappedBytes);
}

}  // namespace framework
