// A whole-file read that fails answers the system's reason and the path, for a message to give.
#include "fileio.h"

#include "rownames.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include <sys/stat.h>

using framework::readWholeFile;
using kelvarotest::TempFolder;

namespace {

// One way a path can fail to be read, with the error number the read is expected to report.
struct UnreadablePath {
    const char *label;
    // Makes the thing at folder/"x" (or leaves it missing) and answers the path to read.
    std::string (*make)(const TempFolder &folder);
    // The errno value expected in the error, compared as a number and printed with strerror on a
    // mismatch.
    int code;
};

void PrintTo(const UnreadablePath &row, std::ostream *os) { *os << row.label; }

const UnreadablePath unreadablePaths[] = {
    {"missing", [](const TempFolder &folder) { return folder / "x"; }, ENOENT},
    {"folder",
     [](const TempFolder &folder) {
         // A folder named x, which a whole-file read must refuse with EISDIR.
         mkdir((folder / "x").c_str(), 0755);
         return folder / "x";
     },
     EISDIR},
    {"pipe",
     [](const TempFolder &folder) {
         // A named pipe that has no writer; the test expects EINVAL, and a read that waited for a
         // writer would hang the test.
         mkfifo((folder / "x").c_str(), 0644);
         return folder / "x";
     },
     EINVAL},
    {"inside a file",
     [](const TempFolder &folder) {
         kelvarotest::writeFile(folder / "x", "a file");
         // The path continues through a regular file as though it were a folder, which the system
         // reports as ENOTDIR.
         return folder / "x/y";
     },
     ENOTDIR},
    {"empty", [](const TempFolder &) { return std::string(); }, ENOENT},
    {"with a NUL byte",
     [](const TempFolder &folder) {
         kelvarotest::writeFile(folder / "x", "a file");
         // A three-byte path with an embedded NUL. Passed on as a C string it would stop at the
         // NUL and name x, which exists, so it must be refused with EINVAL instead.
         return folder / std::string("x\0y", 3);
     },
     EINVAL},
};

class ReadWholeFileOf : public testing::TestWithParam<UnreadablePath> {};

TEST_P(ReadWholeFileOf, AnswersTheSystemsReasonAndThePath) {
    TempFolder folder;
    // Each row builds its case in a fresh temporary folder, so a folder or pipe left by one row
    // never meets the next.
    const std::string path = GetParam().make(folder);
    auto bytes = readWholeFile(path);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().code, GetParam().code) << std::strerror(bytes.error().code);
    // The error carries the path exactly as it was given, even when it is empty or holds the NUL,
    // so a message can show it.
    EXPECT_EQ(bytes.error().path, path);
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadWholeFileOf, testing::ValuesIn(unreadablePaths),
                         kelvarotest::nameOfRow<UnreadablePath>);

}  // namespace
