// A step's busy state goes back on every way out of the step, also when it ends by an exception.
#include "appfixture.h"
#include "steprun.h"

#include <stdexcept>

namespace kelvaro::testing {
namespace {

TEST_F(AppTest, aStepsFlagAndWheelGoBackOnEveryWayOut) {
    Window1 &w = mainWindow();
    int32_t flag = 0;
    for (const bool throws : {false, true}) {
        try {
            const StepRun run(w, flag, w.ui().ProgressWheel1);
            w.showWheel(true);
            EXPECT_EQ(flag, 1);
            if (throws)
                throw std::runtime_error("the step failed");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(flag, 0) << throws;
        EXPECT_FALSE(w.ui().ProgressWheel1->Visible()) << throws;
    }
}

}  // namespace
}  // namespace kelvaro::testing
