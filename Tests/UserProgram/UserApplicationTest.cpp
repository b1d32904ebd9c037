// The user program's application class: the end of the user's session ends the process at once
// with status 0, without the application's own exit path; any other event goes on as usual.
#include "CORE/Applications/User/UserApplication.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace Korvel;

const char* const APPLICATION_PROFILE = R"({"profile":"42","communication":{"port":"9025"}})";

TEST(UserApplicationDeathTest, TheEndOfTheSessionEndsTheProcessWithStatusZero) {
    // Forked only: a child run anew would start an Xvfb of its own that outlives it.
    GTEST_FLAG_SET(death_test_style, "fast");
    Testing::TestRoot root;
    std::filesystem::create_directories(root.ServiceDir("logs"));
    Testing::LogAtLevel(6);
    EXPECT_EXIT(
        {
            CORE::UserApplication application(APPLICATION_PROFILE);
            wxIdleEvent idle;
            if (application.FilterEvent(idle) != -1) std::exit(2);  // other events are processed as usual
            wxCloseEvent end(wxEVT_END_SESSION);
            application.FilterEvent(end);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
