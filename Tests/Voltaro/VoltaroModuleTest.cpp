#include "Base/Common/ModuleSystem/IModule.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Modules/VOLTARO/VoltaroModule.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <dlfcn.h>

#include <filesystem>
#include <sstream>

namespace {

using namespace Korvel::Common;
using Korvel::Voltaro::VoltaroModule;

using Korvel::Testing::VoltaroShellTest;

// The plug-in as the loader binds it: the library opened by path, the entry point looked up by name.
class VoltaroBindingTest : public Korvel::Testing::VoltaroShellFixture {
protected:
    void SetUp() override {
        library = dlopen(VOLTARO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<ModuleEntryPoint>(dlsym(library, MODULE_ENTRY_POINT_NAME));
        ASSERT_NE(entry, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library != nullptr) dlclose(library);
    }

    void* library = nullptr;
    ModuleEntryPoint entry = nullptr;
};

TEST_F(VoltaroBindingTest, TheEntryPointMakesADisabledProductThirtyOneWithoutHandlers) {
    {
        std::unique_ptr<IModule> module(entry(dependencies));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetProductCode(), VOLTARO);
        EXPECT_EQ(module->GetOutputExtensionFiles(), std::vector<std::string>{".jsonvoltaro"});
        for (unsigned int code : {31001u, 32012u, 31003u, 32011u}) {
            ActionParameters parameters;
            parameters.Set<std::uint32_t>("probe", code);
            const auto action = module->GetAction(code, parameters);
            EXPECT_FALSE(action.GetFunction()) << code;
            EXPECT_EQ(action.GetActionCode(), code);
            auto carried = action.GetParameters();
            EXPECT_EQ(carried.Get<std::uint32_t>("probe"), code);
        }
        EXPECT_EQ(
            Messages("is not registered in"),
            (std::vector<std::string>{
                "ActionCode =31001 is not registered in VOLTARO", "ActionCode =32012 is not registered in VOLTARO",
                "ActionCode =31003 is not registered in VOLTARO", "ActionCode =32011 is not registered in VOLTARO"}));
        EXPECT_EQ(Levels("is not registered in"), std::vector<std::string>(4, "DET"));
        EXPECT_EQ(Messages("Disable on MAC"), std::vector<std::string>{"Module VOLTARO Disable on MAC"});
        EXPECT_EQ(Levels("Disable on MAC"), std::vector<std::string>{"WRN"});
        EXPECT_TRUE(Messages("Only Windows").empty());
    }
    // The tracker never started: its destruction only says where the tracking exists.
    EXPECT_EQ(Messages("Only Windows"), std::vector<std::string>{"Only Windows "});
    EXPECT_EQ(Levels("Only Windows"), std::vector<std::string>{"INF"});
    EXPECT_TRUE(Messages("USB Track").empty());
}

TEST_F(VoltaroBindingTest, ExpiredDependenciesMakeTheEntryPointThrow) {
    std::weak_ptr<ModuleDependencies> gone = std::exchange(dependencies, nullptr);
    EXPECT_THROW(entry(gone), std::bad_weak_ptr);
    EXPECT_TRUE(Messages("Disable on MAC").empty());
}

TEST_F(VoltaroBindingTest, TheLibraryExportsOnlyItsEntryPoint) {
    EXPECT_EQ(dlsym(library, "_ZN6Korvel7Voltaro13VoltaroModuleD0Ev"), nullptr);
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto nm = runner.Run({"nm", {"-D", "--defined-only", VOLTARO_PLUGIN_PATH}}, std::chrono::seconds(30));
    ASSERT_EQ(nm.status, 0);
    std::istringstream lines(nm.output);
    std::vector<std::string> exported;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" T ") != std::string::npos) exported.push_back(line.substr(line.find(" T ") + 3));
    EXPECT_EQ(exported, (std::vector<std::string>{"GetAgentModuleObject"}));
    EXPECT_EQ(std::filesystem::path(VOLTARO_PLUGIN_PATH).filename(), "Korvel.Agent.Voltaro.Library.so");
}

// The module from the static library, as the plan's tests build it.
TEST_F(VoltaroShellTest, TheModuleAnswersTheSameFromAnyThread) {
    VoltaroModule module(dependencies);
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (module.GetProductCode() == VOLTARO && module.GetOutputExtensionFiles().size() == 1 &&
                !module.GetAction(31001, ActionParameters()).GetFunction())
                ++good;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 4);
}

}  // namespace
