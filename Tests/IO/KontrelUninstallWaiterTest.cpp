#include "Base/Common/ActionSystem/ActionSystemTypes.h"
#include "Base/Common/IO/KontrelUninstallWaiter.h"
#include "Base/Common/Platform/Platform.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Korvel::Common;
using namespace Korvel::Testing;
using ::testing::_;

namespace {

/// A sleeper that records each sleep and removes the workstation application at a given call.
class RemovingSleeper : public Platform::ISleeper {
public:
    RemovingSleeper(std::filesystem::path application, int removeAtCall)
        : _application(std::move(application)), _removeAtCall(removeAtCall) {}
    void SleepFor(std::chrono::milliseconds duration) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _sleeps.push_back(duration);
        if (static_cast<int>(_sleeps.size()) == _removeAtCall) std::filesystem::remove_all(_application);
    }
    std::vector<std::chrono::milliseconds> Sleeps() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _sleeps;
    }

private:
    std::filesystem::path _application;
    int _removeAtCall;
    std::mutex _mutex;
    std::vector<std::chrono::milliseconds> _sleeps;
};

const char* const WAITER_NOT_INSTALLED = "The KONTREL agent is not installed. Continuing with DEXMON uninstall";
const char* const WAITER_TIMED_OUT =
    "Timed out waiting for the KONTREL agent uninstall to finish. Continuing with the DEXMON uninstall anyway";
const char* const WAITER_NO_CORE = "Core module is not available. Continuing with DEXMON uninstall";
const char* const WAITER_FAILED = "Failed while waiting for the KONTREL agent uninstall: ";

class UninstallWaiter : public ::testing::Test {
protected:
    void SetUp() override {
        LogAtLevel("7");
        application = Platform::SystemPath("/Applications/Kontrel Workstation.app");
        parameters.Set<std::int32_t>("RequestId", 7);
    }
    void TearDown() override {
        if (installedSleeper) Platform::Replace(previous);
    }

    void Install(int removeAtCall) {
        std::filesystem::create_directories(application);
        sleeper = std::make_shared<RemovingSleeper>(application, removeAtCall);
        auto services = Platform::Current();
        services.sleeper = sleeper;
        previous = Platform::Replace(services);
        installedSleeper = true;
    }

    std::size_t Lines(const std::string& text) { return CountLog(root, text); }
    /// The level of the last line holding `text`; empty when none does.
    std::string LevelOf(const std::string& text) {
        const auto lines = FindLogLines(root.LogFile(), text);
        return lines.empty() ? std::string() : lines.back().level;
    }

    TestRoot root;
    std::filesystem::path application;
    ActionParameters parameters;
    std::shared_ptr<MockModule> core = std::make_shared<::testing::StrictMock<MockModule>>();
    std::shared_ptr<MockActionSystem> actions = std::make_shared<::testing::StrictMock<MockActionSystem>>();
    std::shared_ptr<RemovingSleeper> sleeper;
    Platform::Services previous;
    bool installedSleeper = false;
};

}  // namespace

TEST_F(UninstallWaiter, WithoutTheWorkstationAgentNothingIsBroadcast) {
    KontrelUninstallWaiter waiter(core, actions);
    EXPECT_NO_THROW(waiter.Wait(parameters));
    EXPECT_EQ(Lines(WAITER_NOT_INSTALLED), 1u);
    EXPECT_EQ(LevelOf(WAITER_NOT_INSTALLED), "INF");
    EXPECT_EQ(Lines(">>"), 1u);
    EXPECT_EQ(Lines("<<"), 1u);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(UninstallWaiter, BroadcastsOnceAndPollsUntilTheApplicationIsGone) {
    Install(3);
    ActionParameters sent;
    EXPECT_CALL(*core, GetAction(32010u, _)).WillOnce([&](unsigned int, const ActionParameters& given) {
        sent = given;
        return ModuleAction(given);
    });
    EXPECT_CALL(*actions, RunActionAsync(_)).Times(1);
    KontrelUninstallWaiter waiter(core, actions);
    EXPECT_NO_THROW(waiter.Wait(parameters));

    ASSERT_EQ(sent.Size(), 2u);
    ASSERT_TRUE(sent.Exist("BroadCastActionCode"));
    EXPECT_EQ(sent.Get<std::uint32_t>("BroadCastActionCode"), 30064u);
    EXPECT_EQ(sent.Get<std::int32_t>("RequestId"), 7);
    EXPECT_EQ(sleeper->Sleeps(), std::vector<std::chrono::milliseconds>(3, 1000ms));
    EXPECT_EQ(Lines(WAITER_TIMED_OUT), 0u);
    EXPECT_EQ(Lines("<<"), 1u);
}

TEST_F(UninstallWaiter, GivesUpAfterNinetyChecks) {
    Install(-1);
    EXPECT_CALL(*core, GetAction(32010u, _)).WillOnce([](unsigned int, const ActionParameters& given) {
        return ModuleAction(given);
    });
    EXPECT_CALL(*actions, RunActionAsync(_)).Times(1);
    KontrelUninstallWaiter waiter(core, actions);
    EXPECT_NO_THROW(waiter.Wait(parameters));
    EXPECT_EQ(sleeper->Sleeps(), std::vector<std::chrono::milliseconds>(90, 1000ms));
    EXPECT_EQ(Lines(WAITER_TIMED_OUT), 1u);
    EXPECT_EQ(LevelOf(WAITER_TIMED_OUT), "WRN");
}

TEST_F(UninstallWaiter, FailuresAreLoggedAndTheCallerGoesOn) {
    struct Case {
        const char* name;
        bool coreGone;
        bool actionsGone;
        bool getActionThrows;
        std::string line;
        const char* level;
    };
    const std::vector<Case> cases = {
        {"core module gone", true, false, false, WAITER_NO_CORE, "WRN"},
        {"action system gone", false, true, false, std::string(WAITER_FAILED) + "bad_weak_ptr", "ERR"},
        {"GetAction throws", false, false, true, std::string(WAITER_FAILED) + "no broadcast here", "ERR"},
    };
    std::filesystem::create_directories(application);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto coreModule = std::make_shared<::testing::StrictMock<MockModule>>();
        auto actionSystem = std::make_shared<::testing::StrictMock<MockActionSystem>>();
        if (!c.coreGone) {
            if (c.getActionThrows)
                EXPECT_CALL(*coreModule, GetAction(32010u, _))
                    .WillOnce([](unsigned int, const ActionParameters&) -> ModuleAction {
                        throw std::runtime_error("no broadcast here");
                    });
            else
                EXPECT_CALL(*coreModule, GetAction(32010u, _))
                    .WillOnce([](unsigned int, const ActionParameters& given) { return ModuleAction(given); });
        }
        KontrelUninstallWaiter waiter(coreModule, actionSystem);
        if (c.coreGone) coreModule.reset();
        if (c.actionsGone) actionSystem.reset();
        const auto before = Lines(c.line);
        EXPECT_NO_THROW(waiter.Wait(parameters));
        EXPECT_EQ(Lines(c.line) - before, 1u);
        EXPECT_EQ(LevelOf(c.line), c.level);
    }
    EXPECT_EQ(Lines(WAITER_TIMED_OUT), 0u);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_EQ(Lines(">>"), Lines("<<"));
}
