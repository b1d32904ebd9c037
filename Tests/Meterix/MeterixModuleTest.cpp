#include "Modules/METERIX/MeterixModule.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/MockDataBase.h"
#include "Tests/Support/PlugInExports.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <dlfcn.h>

#include <sstream>

namespace {

using namespace Korvel::Common;
using Korvel::Meterix::MeterixModule;
using Korvel::Testing::Messages;

MeterixConfigurationInfo Section(std::int64_t periodSeconds, std::uint8_t startHour) {
    MeterixConfigurationInfo section;
    ScheduleInfo schedule;
    schedule.period = std::chrono::seconds(periodSeconds);
    schedule.startTime = std::chrono::sys_seconds(std::chrono::seconds(1700000000));
    section.inventory = schedule;
    SoftwareUsageInfo usage;
    usage.startHour = startHour;
    usage.stopHour = 18;
    section.softwareUsageConfig = usage;
    return section;
}

ActionParameters Delivery(std::optional<MeterixConfigurationInfo> section) {
    AgentConfigurationInfo configuration;
    configuration.profile = 3;
    configuration.meterix = std::move(section);
    ActionParameters parameters;
    parameters.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    return parameters;
}

std::string Text(const MeterixConfigurationInfo& section) {
    std::ostringstream text;
    text << section;
    return text.str();
}

class MeterixModuleTest : public Korvel::Testing::TabuloFixture {
protected:
    std::string Rows() {
        return Sql("SELECT name || '|' || value FROM METERIX_DATA WHERE name='" + MeterixModule::CONFIGURATION_NAME +
                   "';");
    }
    std::string StoredJson() { return Korvel::Testing::Jq(root.Root(), Sql("SELECT value FROM METERIX_DATA;")); }
};

TEST_F(MeterixModuleTest, ThePlugInMakesAnInactiveProductSixAndExportsOnlyItsEntry) {
    void* library = dlopen(METERIX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::shared_ptr<void> closer(library, [](void* handle) { dlclose(handle); });
    const auto entry = reinterpret_cast<ModuleEntryPoint>(dlsym(library, MODULE_ENTRY_POINT_NAME));
    ASSERT_NE(entry, nullptr) << dlerror();
    {
        std::unique_ptr<IModule> module(entry(Dependencies(SERVICE_MODE)));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetProductCode(), METERIX);
        EXPECT_EQ(module->GetOutputExtensionFiles(), std::vector<std::string>{".jsonmeterix"});
        ActionParameters parameters;
        parameters.Set("probe", std::string("kept"));
        for (const unsigned int code : {32011u, 32012u, 1u}) {
            auto action = module->GetAction(code, parameters);
            EXPECT_EQ(action.GetActionCode(), code);
            EXPECT_FALSE(action.GetFunction()) << code;
            EXPECT_EQ(action.GetParameters().Get<std::string>("probe"), "kept");
        }
    }
    const auto unknown =
        Korvel::Testing::FindLogLines(root.LogFile(), "ActionCode =32012 is not registered in METERIX");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].level, "DET");

    // The constructor's entry trace comes right before the notice that metering is off here.
    const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
    std::vector<Korvel::Testing::LogLine> constructor;
    for (const auto& text : lines)
        if (const auto line = Korvel::Testing::ParseLogLine(text); line && line->function.starts_with("MeterixModule@"))
            constructor.push_back(*line);
    ASSERT_GE(constructor.size(), 2u);
    EXPECT_TRUE(constructor[0].message.starts_with(">>")) << constructor[0].text;
    EXPECT_EQ(constructor[1].level, "WRN");
    EXPECT_TRUE(constructor[1].message.starts_with("Module METERIX Disable on MAC")) << constructor[1].text;

    std::weak_ptr<ModuleDependencies> gone = Dependencies(SERVICE_MODE);
    EXPECT_THROW(entry(gone), std::bad_weak_ptr);
    EXPECT_EQ(Korvel::Testing::ExportedFunctions(METERIX_PLUGIN_PATH),
              (std::vector<std::string>{"GetAgentModuleObject"}));
}

TEST_F(MeterixModuleTest, WithoutTheConfigurationParameterNothingIsAskedOrRead) {
    auto database = std::make_shared<testing::StrictMock<Korvel::Testing::MockDataBase>>();
    auto dependencies =
        std::make_shared<ModuleDependencies>(actionSystem, AgentConfigurationInfo(), database, communication,
                                             std::weak_ptr<IModule>(), identification, SERVICE_MODE);
    MeterixModule module(dependencies);
    ActionParameters parameters;
    parameters.Set("other", std::string("value"));
    const auto response = module.OnNewConfiguration(parameters);
    EXPECT_FALSE(response.GetMessage());
    EXPECT_TRUE(Requested().empty());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM METERIX_DATA;"), "0");
}

TEST_F(MeterixModuleTest, AMissingSectionIsLoggedStoresNothingAndStillAsksForTheFollowUps) {
    MeterixModule module(Dependencies(SERVICE_MODE));
    auto parameters = Delivery(std::nullopt);
    EXPECT_FALSE(module.OnNewConfiguration(parameters).GetMessage());

    const auto missing = Korvel::Testing::FindLogLines(root.LogFile(), "missing configuration");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].level, "ERR");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM METERIX_DATA;"), "0");
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{32003, 32004}));
    EXPECT_FALSE(module.CurrentConfiguration());
}

TEST_F(MeterixModuleTest, ASectionIsStoredOnceAndReplacedOnlyWhenItChanges) {
    MeterixModule module(Dependencies(SERVICE_MODE));
    const auto first = Section(3600, 8);

    auto delivery = Delivery(first);
    EXPECT_FALSE(module.OnNewConfiguration(delivery).GetMessage());
    EXPECT_EQ(Messages(root, "configuration {"), std::vector<std::string>{"configuration " + Text(first)});
    EXPECT_EQ(Logged("configuration has changed"), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM METERIX_DATA;"), "1");
    EXPECT_EQ(StoredJson(), Korvel::Testing::Jq(root.Root(), Text(first)));
    EXPECT_EQ(Korvel::Testing::Jq(root.Root(), Sql("SELECT value FROM METERIX_DATA;"), ".inventory.period"),
              Korvel::Testing::Jq(root.Root(), Text(first), ".inventory.period"));
    EXPECT_EQ(module.CurrentConfiguration(), first);
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{32003, 32004}));

    auto again = Delivery(first);
    (void)module.OnNewConfiguration(again);
    const auto unchanged = Korvel::Testing::FindLogLines(root.LogFile(), "configuration has not changed");
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_EQ(unchanged[0].level, "DBG");
    EXPECT_EQ(Logged("configuration has changed"), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM METERIX_DATA;"), "1");
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{32003, 32004, 32003, 32004}));

    const auto second = Section(7200, 9);
    auto changed = Delivery(second);
    (void)module.OnNewConfiguration(changed);
    EXPECT_EQ(Logged("configuration has changed"), 2u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM METERIX_DATA;"), "1");
    EXPECT_EQ(StoredJson(), Korvel::Testing::Jq(root.Root(), Text(second)));
    EXPECT_EQ(module.CurrentConfiguration(), second);
}

TEST_F(MeterixModuleTest, AParameterOfAnotherTypeThrowsAndReleasesTheLock) {
    MeterixModule module(Dependencies(SERVICE_MODE));
    ActionParameters wrong;
    wrong.Set(COMMON_PARAMETER_CONFIGURATION, std::string("not a profile"));
    EXPECT_ANY_THROW((void)module.OnNewConfiguration(wrong));
    EXPECT_TRUE(Requested().empty());

    auto delivery = Delivery(Section(3600, 8));
    EXPECT_FALSE(module.OnNewConfiguration(delivery).GetMessage());
    EXPECT_EQ(Logged("configuration has changed"), 1u);
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{32003, 32004}));
}

}  // namespace
