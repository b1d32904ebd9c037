#include "Modules/HELVIO/HelvioModule.h"
#include "Tests/Helvio/HelvioTesting.h"
#include "Tests/Support/PlugInExports.h"

#include <dlfcn.h>

#include <filesystem>
#include <thread>

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::HelvioModule;

const std::vector<unsigned int> kCodes = {30000, 30001, 30002, 30004, 30053, 30054, 30055, 30056, 30057, 30058,
                                          30059, 30060, 30061, 30062, 30063, 30064, 32011, 32012, 32018, 32027};

class HelvioModuleTest : public Korvel::Testing::HelvioFixture {
protected:
    std::filesystem::path Application() const { return root.Root() / "Applications" / "Kontrel Workstation.app"; }
    std::string UninstallCall() const {
        return "sh " + (root.Root() / "opt/local/korvel/UninstallKontrelAgent.sh").string();
    }
};

TEST_F(HelvioModuleTest, ThePlugInMakesProductThirtyWithOneTableAndExportsOnlyItsEntry) {
    void* library = dlopen(HELVIO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::shared_ptr<void> closer(library, [](void* handle) { dlclose(handle); });
    const auto entry = reinterpret_cast<ModuleEntryPoint>(dlsym(library, MODULE_ENTRY_POINT_NAME));
    ASSERT_NE(entry, nullptr) << dlerror();
    {
        std::unique_ptr<IModule> module(entry(ServiceDependencies()));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetProductCode(), HELVIO);
        EXPECT_TRUE(module->GetOutputExtensionFiles().empty());
        for (const unsigned int code : kCodes)
            EXPECT_TRUE(module->GetAction(code, ActionParameters()).GetFunction()) << code;
        EXPECT_FALSE(module->GetAction(4242, ActionParameters()).GetFunction());
    }
    EXPECT_EQ(Logged("HELVIO Service application created"), 1u);
    EXPECT_EQ(Korvel::Testing::ExportedFunctions(HELVIO_PLUGIN_PATH),
              (std::vector<std::string>{"GetAgentModuleObject"}));
}

TEST_F(HelvioModuleTest, OnAnOlderSystemTheModuleIsInertAndRemovesAnInstalledWorkstationAgent) {
    SetVersion("10.11");
    {
        HelvioModule module(ServiceDependencies());
        EXPECT_EQ(module.GetProductCode(), HELVIO);
        EXPECT_TRUE(module.GetOutputExtensionFiles().empty());
        for (const unsigned int code : kCodes) EXPECT_FALSE(module.GetAction(code, ActionParameters()).GetFunction());
    }
    const auto disabled = Korvel::Testing::FindLogLines(root.LogFile(), "Module HELVIO Disable on this platform");
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].level, "WRN");
    EXPECT_EQ(Logged("The KONTREL agent is not installed"), 1u);
    EXPECT_EQ(Logged("HELVIO Service application created"), 0u);

    std::filesystem::create_directories(Application());
    root.commandRunner->Answer(UninstallCall(), "");
    { HelvioModule module(ServiceDependencies()); }
    EXPECT_EQ(Logged("Starting KONTREL agent uninstall"), 1u);
    const auto lines = root.commandRunner->CommandLines();
    ASSERT_EQ(lines.size(), 1u);  // started, not awaited: Start, never Run
    EXPECT_EQ(Korvel::Testing::FakeCommandRunner::Join(lines[0]), UninstallCall());
}

TEST_F(HelvioModuleTest, InitialisationReplacesTheTwoPeriodicSchedulesAndReloadsTheWorkstationAgentEachTime) {
    HelvioModule module(ServiceDependencies());
    for (int round = 1; round <= 2; ++round) {
        auto action = module.GetAction(HelvioModule::INIT_ACTION, ActionParameters());
        ASSERT_TRUE(action.GetFunction());
        (void)action.GetFunction()();
        EXPECT_EQ(CountRequested(30060), static_cast<std::size_t>(round));
    }
    const auto now = root.clock->Now();
    for (const auto& [code, period] : {std::pair{30004u, 14400}, std::pair{30063u, 3600}}) {
        const auto schedules = AddedFor(code);
        ASSERT_EQ(schedules.size(), 2u) << code;
        for (const auto& schedule : schedules) {
            EXPECT_EQ(schedule.GetPeriodSeconds(), period);
            EXPECT_EQ(schedule.GetNextExecution(),
                      std::chrono::time_point_cast<std::chrono::microseconds>(now + std::chrono::seconds(3)));
        }
        // One id stored per code: the second run deleted the first schedule and kept the new id.
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM DATA WHERE name='HELVIO_ACTIONCODE_" + std::to_string(code) + "';"), "1");
    }
    EXPECT_EQ(deleted.size(), 2u);
    EXPECT_NE(Sql("SELECT value FROM DATA WHERE name='HELVIO_ACTIONCODE_30004';"),
              Sql("SELECT value FROM DATA WHERE name='HELVIO_ACTIONCODE_30063';"));
}

}  // namespace

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::HelvioModule;

std::string PendingTask(unsigned id, const std::string& creation) {
    return "{\"id\":" + std::to_string(id) + creation +
           ",\"data\":{\"actionCode\":30001,\"applicationCode\":30,\"taskName\":\"T\",\"parameters\":{},"
           "\"schedule\":{\"delay\":0}}}";
}

class HelvioPendingTasksTest : public Korvel::Testing::HelvioFixture {};

TEST_F(HelvioPendingTasksTest, EachNoticeRunsADownloadAndTasksAreScheduledNewestFirstUndatedFirst) {
    HelvioModule module(ServiceDependencies());
    communication->Script({{true, "[" + PendingTask(1, ",\"creationDate\":1700000000000") + "," + PendingTask(2, "") +
                                      "," + PendingTask(3, ",\"creationDate\":1700000500000") + "]"},
                           {true, "[]"}});
    // Two notices queue two downloads; the queued runs are the module's own 30054.
    for (int i = 0; i < 2; ++i) {
        auto notice = module.GetAction(32027, ActionParameters());
        (void)notice.GetFunction()();
    }
    std::vector<ModuleAction> downloads;
    {
        std::lock_guard lock(mutex);
        downloads.swap(queued);
    }
    ASSERT_EQ(downloads.size(), 2u);
    for (auto& download : downloads) {
        EXPECT_EQ(download.GetActionCode(), 30054u);
        (void)download.GetFunction()();
    }
    const auto tasks = AddedFor(30001);
    ASSERT_EQ(tasks.size(), 3u);
    std::vector<std::string> order;
    for (const auto& task : tasks) {
        order.push_back(
            Korvel::Common::VariantPropertyToString(task.GetParameters().GetMap().at(COMMON_PARAMETER_REQUEST_ID)));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2", "3", "1"}));
    // The second download found nothing left: each pending task was scheduled once.
    EXPECT_EQ(Logged("New task for module RequestId"), 3u);
}

TEST_F(HelvioPendingTasksTest, ADownloadWhileAnotherRunsReturnsAtOnceSoEachTaskIsFetchedOnce) {
    using Held = Korvel::Testing::HeldCommunicationSystem;
    auto held = std::make_shared<Held>(Held::Operation::ProcessMessage);
    held->Script(
        {{true, "[" + PendingTask(1, "") + "]"}, {true, "[]"}, {true, "[" + PendingTask(1, "") + "]"}, {true, "[]"}});
    HelvioModule module(DependenciesWith(held));
    auto first = module.GetAction(30054, ActionParameters());
    auto second = module.GetAction(30054, ActionParameters());
    std::thread running([&] { (void)first.GetFunction()(); });
    ASSERT_TRUE(held->WaitUntilHeld());
    // The first download is inside its request to the server: the second finds it running.
    (void)second.GetFunction()();
    EXPECT_EQ(held->Calls(Held::Operation::ProcessMessage), 1);
    held->Release();
    running.join();
    EXPECT_EQ(held->Calls(Held::Operation::ProcessMessage), 2);
    EXPECT_EQ(AddedFor(30001).size(), 1u);
}

}  // namespace
