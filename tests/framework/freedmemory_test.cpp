// Memory a large block or picture held goes back to the system once it is freed, every time, so
// that a sitting of several prints does not hold more and more.
#include "framework/picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace framework;

namespace {

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Waits until the resident memory is at most `most`, for memory given back on another thread;
// the resident memory then.
long residentWithin(long most) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    long resident = residentBytes();
    while (resident > most && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        resident = residentBytes();
    }
    return resident;
}

// The address sanitizer's allocator, not glibc's, serves malloc in that build, and it keeps freed
// blocks in quarantine on purpose.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool glibcServesMalloc = false;
#else
constexpr bool glibcServesMalloc = true;
#endif

struct Holder {
    const char *what;
    bool fromMalloc;
    long bytes;
    // Takes `bytes`, writes every page of them, and frees them.
    std::function<void()> takeAndFree;
};

// Each is taken and freed several times, and what is held is counted from before the first time:
// the heap would keep a block from the first time on and reuse it.
TEST(FreedMemory, GoesBackToTheSystemEveryTime) {
    constexpr long HeapBlock = 20L << 20;
    std::vector<void *> kept;
    const Holder holders[] = {
        // A smaller block after a larger one, as files of a camera's sizes come (glibc's own
        // threshold would have risen to the larger one's size), with a small block taken after it
        // and kept, as the program goes on taking memory.
        {"camera files' bytes from the heap", true, HeapBlock,
         [&kept] {
             for (const long bytes : {HeapBlock + (4L << 20), HeapBlock}) {
                 void *block = std::malloc(bytes);
                 ASSERT_NE(block, nullptr);
                 std::memset(block, 1, bytes);
                 kept.push_back(std::malloc(64));
                 std::free(block);
             }
         }},
        {"a 5 MP picture", false, 2592L * 1944 * 4, [] { ASSERT_TRUE(Picture::New(2592, 1944, 32)); }},
        // Unmapped aside in slices, of which the last is a short one.
        {"a 24 MP print", false, 12000L * 8633 * 4, [] { ASSERT_TRUE(Picture::New(12000, 8633, 32)); }},
    };
    for (const Holder &holder : holders) {
        if (holder.fromMalloc && !glibcServesMalloc)
            continue;
        const long before = residentBytes();
        for (int round = 1; round <= 3; ++round) {
            holder.takeAndFree();
            const long after = residentWithin(before + holder.bytes / 4);
            EXPECT_LE(after, before + holder.bytes / 4)
                << holder.what << ", round " << round << ": " << (after - before) / 1024
                << " KiB still held";
        }
    }
    for (void *block : kept)
        std::free(block);
}

}  // namespace
