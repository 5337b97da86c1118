// The sample pictures: read from the bundle's Resources folder, kept once loaded, tried again
// while missing. Each case runs in a fresh process of its own, since the pictures are kept for the
// whole run; they end with exitNow, since the toolkit is not torn down in them, and must leave no
// folder behind.
#include "appfixture.h"
#include "tempfolder.h"

#include "samples.h"

#include <filesystem>

namespace kelvaro::testing {
namespace {

class SampleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // A bundle of the program's shape whose Resources folder is empty at first.
    void SetUp() override {
        std::filesystem::create_directories(bundle / "bin");
        std::filesystem::create_directories(bundle / "Resources");
        registerAppIn(bundle.path());
    }
    void TearDown() override {
        framework::RuntimeRegisterAppObject(nullptr);
        EXPECT_EQ(childFolders.leftBehind(), std::vector<std::string>{});
    }
    void ship(const char *name) {
        std::filesystem::copy_file(std::string(KELVARO_BUNDLE_DIR) + "/Resources/" + name,
                                   bundle / ("Resources/" + std::string(name)));
    }
    kelvarotest::TempFolder bundle;
    // Made after the bundle: the case's child makes a bundle of its own in here.
    kelvarotest::TemporaryFolderOfChildren childFolders;
};

TEST_F(SampleTest, missingSampleIsTriedAgainAndOnceLoadedStaysTheSame) {
    EXPECT_EXIT(
        {
            const bool missing = !dummy_D() && !dummy_D();
            ship("dummy_D.jpg");
            const auto first = dummy_D();
            std::filesystem::remove(bundle / "Resources/dummy_D.jpg");
            const auto again = dummy_D();
            kelvarotest::exitNow(missing && first && again == first && !dummy_E() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SampleTest, eachSampleIsItsOwnFile) {
    EXPECT_EXIT(
        {
            ship("dummy_E.jpg");
            const auto e = dummy_E();
            kelvarotest::exitNow(e && e->Width() > 0 && !dummy_D() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SampleAccessor, aBrokenExecutableChainRaisesNilObjectException) {
    // No application object: the executable's file cannot be had.
    framework::RuntimeRegisterAppObject(nullptr);
    EXPECT_THROW(dummy_E(), framework::NilObjectException);
}

}  // namespace
}  // namespace kelvaro::testing
