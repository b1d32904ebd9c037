#include "Base/Common/ModuleSystem/IModule.h"
#include "Tests/Support/PlugInExports.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <dlfcn.h>

namespace {

using namespace Korvel::Common;

// The plug-in as the loader binds it: the library opened by path, the entry point looked up by name.
class TabuloBindingTest : public Korvel::Testing::TabuloFixture {
protected:
    void SetUp() override {
        library = dlopen(TABULO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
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

TEST_F(TabuloBindingTest, TheEntryPointMakesProductOneWithItsTwoDocumentKinds) {
    for (const auto mode : {SERVICE_MODE, USER_MODE}) {
        const auto dependencies = Dependencies(mode);
        std::unique_ptr<IModule> module(entry(dependencies));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetProductCode(), TABULO);
        EXPECT_EQ(module->GetOutputExtensionFiles(), (std::vector<std::string>{".jsontabulo", ".jsonfilrex"}));
        EXPECT_TRUE(module->GetAction(32012, ActionParameters()).GetFunction());
    }
}

TEST_F(TabuloBindingTest, ExpiredDependenciesMakeTheEntryPointThrow) {
    std::weak_ptr<ModuleDependencies> gone = Dependencies(SERVICE_MODE);
    EXPECT_THROW(entry(gone), std::bad_weak_ptr);
}

TEST_F(TabuloBindingTest, TheLibraryExportsOnlyItsEntryPoint) {
    EXPECT_EQ(dlsym(library, "_ZN6Korvel6Tabulo12TabuloModuleD0Ev"), nullptr);
    EXPECT_EQ(Korvel::Testing::ExportedFunctions(TABULO_PLUGIN_PATH),
              (std::vector<std::string>{"GetAgentModuleObject"}));
    EXPECT_EQ(std::filesystem::path(TABULO_PLUGIN_PATH).filename(), "Korvel.Agent.Tabulo.Library.so");
}

}  // namespace
