#include "CORE/ActionSystem/ActionSystem.h"
#include "Modules/DELVAR/DelvarModule.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Delvar/QueueModule.h"
#include "Tests/Support/MockDataBase.h"
#include "Tests/Support/PlugInExports.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <dlfcn.h>

#include <future>
#include <thread>

namespace {

using namespace Korvel::Common;
using Korvel::Delvar::DelvarModule;
using Korvel::Testing::Messages;
using std::chrono::seconds;
using testing::_;

ScheduleInfo Every(std::int64_t periodSeconds, std::int64_t startSeconds) {
    ScheduleInfo schedule;
    schedule.period = seconds(periodSeconds);
    schedule.startTime = std::chrono::sys_seconds(seconds(startSeconds));
    return schedule;
}

AgentConfigurationInfo Profile(std::optional<DelvarConfigurationInfo> section) {
    AgentConfigurationInfo configuration;
    configuration.profile = 3;
    configuration.delvar = std::move(section);
    return configuration;
}

DelvarConfigurationInfo Section(std::optional<ScheduleInfo> synchronization) {
    DelvarConfigurationInfo section;
    section.synchronization = std::move(synchronization);
    return section;
}

ActionParameters Delivery(const AgentConfigurationInfo& configuration) {
    ActionParameters parameters;
    parameters.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    return parameters;
}

// Waits, in real time and at most 20 s, until `done` holds.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

using Korvel::Testing::QueueModule;

class DelvarModuleTest : public Korvel::Testing::TabuloFixture {
protected:
    std::unique_ptr<QueueModule> Module(CodeModes mode,
                                        AgentConfigurationInfo configuration = AgentConfigurationInfo()) {
        dependencies = Dependencies(mode, std::move(configuration));
        return std::make_unique<QueueModule>(dependencies);
    }
    static ActionResponse Run(DelvarModule& module, unsigned int code, const ActionParameters& parameters = {}) {
        const auto action = module.GetAction(code, parameters);
        EXPECT_TRUE(action.GetFunction()) << code;
        return action.GetFunction()();
    }
    std::string Stored(const std::string& name) { return Sql("SELECT value FROM DATA WHERE name='" + name + "';"); }
    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }
    // Blocks the module's queue until the returned promise is set.
    std::shared_ptr<std::promise<void>> Block(QueueModule& module) {
        auto release = std::make_shared<std::promise<void>>();
        auto started = std::make_shared<std::promise<void>>();
        auto released = release->get_future().share();
        module.PostJob([started, released] {
            started->set_value();
            released.wait();
        });
        started->get_future().wait();
        return release;
    }

    // Waits until the queue has run what was posted so far (and what that posted): its writes to
    // the database end before the test reads it with the sqlite3 program.
    static void Settle(QueueModule& module) {
        for (int round = 0; round < 3; ++round) {
            std::promise<void> done;
            module.PostJob([&done] { done.set_value(); });
            done.get_future().wait();
        }
    }

    std::shared_ptr<ModuleDependencies> dependencies;
};

TEST_F(DelvarModuleTest, ThePlugInMakesProductEightWithItsActionTableAndExportsOnlyItsEntry) {
    void* library = dlopen(DELVAR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::shared_ptr<void> closer(library, [](void* handle) { dlclose(handle); });
    const auto entry = reinterpret_cast<ModuleEntryPoint>(dlsym(library, MODULE_ENTRY_POINT_NAME));
    ASSERT_NE(entry, nullptr) << dlerror();
    {
        std::unique_ptr<IModule> module(entry(Dependencies(SERVICE_MODE)));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetProductCode(), DELVAR);
        EXPECT_TRUE(module->GetOutputExtensionFiles().empty());
        for (const unsigned int code : {8000u, 8001u, 8507u, 8508u, 8509u, 8510u, 8511u, 8512u, 8513u, 32011u, 32012u})
            EXPECT_TRUE(module->GetAction(code, ActionParameters()).GetFunction()) << code;
        EXPECT_FALSE(module->GetAction(4242, ActionParameters()).GetFunction());
    }
    const auto unknown = Korvel::Testing::FindLogLines(root.LogFile(), "ActionCode =4242 is not registered in DELVAR");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].level, "DET");
    std::weak_ptr<ModuleDependencies> gone = Dependencies(SERVICE_MODE);
    EXPECT_THROW(entry(gone), std::bad_weak_ptr);

    EXPECT_EQ(Korvel::Testing::ExportedFunctions(DELVAR_PLUGIN_PATH),
              (std::vector<std::string>{"GetAgentModuleObject"}));
}

TEST_F(DelvarModuleTest, InitialisationReplacesTheDailyPlanAndAsksForAnExchangeLater) {
    AgentData(factory.database, "DATA").SetInt64("DELVAR_ACTIONCODE_8512", 77);
    auto module = Module(SERVICE_MODE, Profile(Section(Every(600, 1700000000))));
    Run(*module, 32012);
    Settle(*module);

    EXPECT_EQ(deleted, (std::vector<unsigned int>{77}));
    EXPECT_EQ(Stored("DELVAR_ACTIONCODE_8512"), "");
    for (const unsigned int code : {8509u, 8510u, 8513u}) {
        const auto schedules = AddedFor(code);
        ASSERT_EQ(schedules.size(), 1u) << code;
        EXPECT_EQ(schedules[0].GetPeriodSeconds(), 86400) << code;
        EXPECT_EQ(schedules[0].GetNextExecution(), Now() + seconds(3)) << code;
    }
    const auto notify = AddedFor(8001);
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(notify[0].GetPeriodSeconds(), 600);
    EXPECT_EQ(Messages(root, "Module schedules replaced").size(), 1u);
    // The one-shot exchange 15 s later.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].GetParameters().Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE), 8001u);
    EXPECT_EQ(queued[0].GetParameters().Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY), 15u);
    // The store is read on the work queue, under its thread name.
    ASSERT_TRUE(Eventually([&] { return Logged("Pending executions read from the store: 0") == 1; }));
    const auto read = Korvel::Testing::FindLogLines(root.LogFile(), "Pending executions read from the store");
    EXPECT_NE(read[0].thread.find("DELVAR_QUEUE"), std::string::npos) << read[0].text;
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'DELVAR_%';"), "5");
}

TEST_F(DelvarModuleTest, WithoutASectionTheCleanUpsStillComeAndTheUserProcessTouchesNothing) {
    auto module = Module(SERVICE_MODE);
    Run(*module, 32012);
    const auto skipped = Korvel::Testing::FindLogLines(root.LogFile(), "No valid configuration set for DELVAR");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].level, "ERR");
    EXPECT_TRUE(AddedFor(8001).empty());
    EXPECT_EQ(AddedFor(8509).size() + AddedFor(8510).size() + AddedFor(8513).size(), 3u);

    added.clear();
    queued.clear();
    auto user = Module(USER_MODE, Profile(Section(Every(600, 1700000000))));
    ASSERT_TRUE(Eventually([&] { return Logged("Pending executions read") == 1; }));
    Sql("DROP TABLE DELVAR_EXECUTION; DROP TABLE DELVAR_CREDENTIAL; DROP TABLE DELVAR_EXECUTION_PACKAGE; "
        "DROP TABLE DELVAR_CLEANUP; DROP TABLE DELVAR_PACKAGE_HASH;");
    Run(*user, 32012);
    Run(*user, 32011, Delivery(Profile(Section(Every(900, 1700000000)))));
    user.reset();
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'DELVAR_%';"), "0");
}

TEST_F(DelvarModuleTest, WithTheRealActionSystemEachCodeKeepsOneScheduleAcrossInitialisations) {
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    auto system = std::make_shared<Korvel::CORE::ActionSystem>(factory.database, stopFlag);
    system->ForceSchedulesLoaded();
    dependencies =
        std::make_shared<ModuleDependencies>(system, Profile(Section(Every(600, 1700000000))), factory.database,
                                             communication, std::weak_ptr<IModule>(), identification, SERVICE_MODE);
    auto module = std::make_unique<DelvarModule>(dependencies);
    // The action system's workers call into the module (the fake sleeper's 15 s before the exchange
    // make the clean-ups due at once): it stops, as the core stops it, before the module goes.
    std::shared_ptr<void> stopper(nullptr, [&system](void*) { system->Stop(); });
    Run(*module, 32012);
    Run(*module, 32012);
    // Both store readings and both exchanges have run; then nothing writes any more.
    ASSERT_TRUE(Eventually([&] {
        return Logged("Pending executions read from the store") == 2 && Logged("No comunication with node") >= 1;
    }));
    system->Stop();
    module.reset();
    EXPECT_EQ(Sql("SELECT name FROM DATA WHERE name LIKE 'DELVAR_ACTIONCODE_%' ORDER BY name;"),
              "DELVAR_ACTIONCODE_8001\nDELVAR_ACTIONCODE_8509\nDELVAR_ACTIONCODE_8510\nDELVAR_ACTIONCODE_8513");
    EXPECT_EQ(Sql("SELECT action_code || ':' || count(*) FROM ACTION_SYSTEM_SCHEDULES GROUP BY action_code "
                  "ORDER BY action_code;"),
              "8001:1\n8509:1\n8510:1\n8513:1");
}

TEST_F(DelvarModuleTest, ANewConfigurationInitialisesFirstAndIsStoredOnlyWhenItChanged) {
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011);  // no configuration: nothing at all
    EXPECT_EQ(Logged("Applying new configuration"), 0u);
    EXPECT_TRUE(added.empty());

    const auto first = Profile(Section(Every(600, 1700000000)));
    Run(*module, 32011, Delivery(first));
    EXPECT_EQ(Logged("Module schedules replaced"), 1u);  // initialised first
    EXPECT_EQ(Logged("Applying new configuration to module"), 1u);
    EXPECT_EQ(Logged("Configuration has changed"), 1u);
    Settle(*module);
    std::ostringstream text;
    text << *first.delvar;
    EXPECT_EQ(Stored(DelvarModule::DELVAR_CONFIGURATION_NAME), text.str());
    EXPECT_EQ(Logged("Notification action replaced"), 1u);
    EXPECT_EQ(AddedFor(8001).size(), 1u);

    Run(*module, 32011, Delivery(first));
    EXPECT_EQ(Logged("Applying new configuration to module"), 2u);
    EXPECT_EQ(Logged("Configuration has changed"), 1u);
    EXPECT_EQ(AddedFor(8001).size(), 1u);

    Run(*module, 32011, Delivery(Profile(std::nullopt)));
    EXPECT_EQ(Messages(root, "Missing DELVAR configuration").size(), 1u);
    EXPECT_EQ(Stored(DelvarModule::DELVAR_CONFIGURATION_NAME), text.str());

    const auto unsynchronised = Profile(Section(std::nullopt));
    Run(*module, 32011, Delivery(unsynchronised));
    EXPECT_EQ(Logged("Configuration has changed"), 2u);
    EXPECT_EQ(Logged("Notification action not replaced"), 1u);
    EXPECT_EQ(AddedFor(8001).size(), 1u);  // 8001 keeps its schedule
    EXPECT_TRUE(deleted.empty());
    std::ostringstream empty;
    empty << *unsynchronised.delvar;
    EXPECT_EQ(Stored(DelvarModule::DELVAR_CONFIGURATION_NAME), empty.str());
}

TEST_F(DelvarModuleTest, ARefusedStoreKeepsTheCopyButStillReplacesTheExchange) {
    auto database = std::make_shared<testing::NiceMock<Korvel::Testing::MockDataBase>>();
    ON_CALL(*database, CreateTable(_)).WillByDefault(testing::Return(true));
    ON_CALL(*database, Set(_, _, _, _))
        .WillByDefault(
            [](const std::string&, const IDataBase::DbValueMap& values, const IDataBase::Condition&, std::uint64_t*) {
                const auto name = values.find("name");
                return name == values.end() ||
                       std::get<std::string>(name->second) != DelvarModule::DELVAR_CONFIGURATION_NAME;
            });
    ON_CALL(*database, Delete(testing::An<const std::string&>(), _)).WillByDefault(testing::Return(true));
    auto mocked =
        std::make_shared<ModuleDependencies>(actionSystem, Profile(Section(Every(600, 1700000000))), database,
                                             communication, std::weak_ptr<IModule>(), identification, SERVICE_MODE);
    auto module = std::make_unique<DelvarModule>(mocked);
    Run(*module, 32012);
    Run(*module, 32011, Delivery(Profile(Section(Every(900, 1700000000)))));
    EXPECT_EQ(Messages(root, "Error saving the new configuration").size(), 1u);
    ASSERT_EQ(AddedFor(8001).size(), 2u);
    EXPECT_EQ(AddedFor(8001)[1].GetPeriodSeconds(), 900);  // replaced from the new section
    Run(*module, 32012);
    ASSERT_EQ(AddedFor(8001).size(), 3u);
    EXPECT_EQ(AddedFor(8001)[2].GetPeriodSeconds(), 600);  // the copy kept its old value
    module.reset();
}

TEST_F(DelvarModuleTest, KeyedJobsAreRefusedWhileQueuedAndAcceptedAfterwards) {
    auto module = Module(SERVICE_MODE);
    ActionParameters execution;
    execution.Set<std::string>("ExecutionId", "5");
    auto release = Block(*module);
    Run(*module, 8001);
    Run(*module, 8001);
    Run(*module, 8507);
    Run(*module, 8507);
    Run(*module, 8508, execution);
    Run(*module, 8508, execution);
    const auto refused = Korvel::Testing::FindLogLines(root.LogFile(), "Already running");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].level, "INF");
    EXPECT_EQ(refused[1].level, "DBG");
    release->set_value();
    ASSERT_TRUE(Eventually([&] { return Logged("No project with id 5 to be executed") == 2; }));
    EXPECT_EQ(Logged("No comunication with node"), 1u);
    Run(*module, 8001);
    ASSERT_TRUE(Eventually([&] { return Logged("No comunication with node") == 2; }));
    EXPECT_EQ(Logged("Already running"), 2u);
}

TEST_F(DelvarModuleTest, DestructionDropsTheQueuedJobs) {
    auto module = Module(SERVICE_MODE);
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto started = std::make_shared<std::promise<void>>();
    module->PostJob([started] {
        started->set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    started->get_future().wait();
    for (int i = 0; i < 5; ++i) module->PostJob([ran] { ++*ran; });
    Run(*module, 8001);
    const auto begin = std::chrono::steady_clock::now();
    module.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, seconds(10));
    EXPECT_EQ(ran->load(), 0);
    EXPECT_EQ(Logged("No comunication with node"), 0u);
}

}  // namespace
