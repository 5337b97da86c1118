// Lets the address space of the process grow by a little at most, so that a large allocation
// fails as it would on a machine short of memory. For a death test's child: the limit stays.
#pragma once

#include <cstddef>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace kelvarotest {

// The address sanitizer reserves more address space than any such limit allows, so tests that
// use it skip themselves in that build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSpaceCanBeLimited = false;
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif

// True when the address space may now grow by `more` bytes at most.
inline bool limitAddressSpaceGrowth(size_t more) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    if (pages <= 0)
        return false;
    const auto pageSize = static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlim_t limit = static_cast<rlim_t>(pages) * pageSize + more;
    const rlimit addressSpace{limit, limit};
    return setrlimit(RLIMIT_AS, &addressSpace) == 0;
}

}  // namespace kelvarotest
