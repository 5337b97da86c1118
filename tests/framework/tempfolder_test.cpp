// The tests' own temporary folders: each goes when its test ends, also when the test's process
// ends early, by exit() or, in a death test's child, by exitNow().
#include "tempfolder.h"

#include "framework/eventloop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvarotest {
namespace {

struct Ending {
    const char *name;
    void (*end)();
};

void PrintTo(const Ending &e, std::ostream *os) { *os << e.name; }

class TempFolderEnding : public ::testing::TestWithParam<Ending> {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(TempFolderEnding, leavesNoFolderOfTheChildBehind) {
    TemporaryFolderOfChildren children;
    EXPECT_EXIT(
        {
            TempFolder made;
            writeFile(made / "file", "made in the child");
            GetParam().end();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(children.leftBehind(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Endings, TempFolderEnding,
                         // exit() after the runtime's end, as the program itself ends.
                         ::testing::Values(Ending{"exit",
                                                  [] {
                                                      framework::RuntimeExit();
                                                      std::exit(0);
                                                  }},
                                           Ending{"exitNow", [] { exitNow(0); }}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvarotest
