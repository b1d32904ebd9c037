#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/ModuleSystem/IModuleWrapper.h"
#include "CORE/ModuleSystem/ModuleManager.h"
#include "CORE/ModuleSystem/ModuleValidator.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using Korvel::Common::ActionParameters;
using Korvel::CORE::ModuleManager;
using Korvel::CORE::ModuleValidator;
using Korvel::Testing::ModuleRoot;

std::vector<ProductCodes> Codes(std::initializer_list<int> values) {
    std::vector<ProductCodes> codes;
    for (int value : values) codes.push_back(static_cast<ProductCodes>(value));
    return codes;
}

class ModuleLoaderTest : public testing::Test, public ModuleRoot {};

TEST_F(ModuleLoaderTest, OnlyAWholeNameWithTheLowerCaseExtensionAndNotTheExcludedOneLoads) {
    Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
    Place("FixtureEight", "Korvel.Agent.BramletHandler.Library.so");
    Place("FixtureEight", "Korvel.Agent.Tabulo.Library.dylib");
    Place("FixtureEight", "Other.Agent.X.Library.so");
    Place("FixtureEight", "Korvel.Agent.Upper.Library.SO");
    Place("FixtureEight", "Korvel.Agent.Eight.Library.so.bak");

    ModuleManager manager(dependencies);
    EXPECT_EQ(manager.GetLoadedIds(), Codes({1}));
    EXPECT_EQ(Messages("Library found"), std::vector<std::string>{"Library found: Korvel.Agent.Tabulo.Library.so"});
    EXPECT_EQ(Messages("Module created"), std::vector<std::string>{"Module created: 1"});
    EXPECT_EQ(manager.GetLoadedModules().size(), 1u);
    EXPECT_TRUE(manager.GetModuleObject(static_cast<ProductCodes>(100)).expired());
    EXPECT_FALSE(manager.GetModuleObject(static_cast<ProductCodes>(1)).expired());
}

TEST_F(ModuleLoaderTest, BadLibrariesAreLoggedAndSkippedWhileTheOthersLoad) {
    const auto junk = PlaceText("Korvel.Agent.Junk.Library.so", "this is not a library\n");
    const auto noEntry = Place("FixtureNoEntry", "Korvel.Agent.NoEntry.Library.so");
    const auto null = Place("FixtureNull", "Korvel.Agent.Null.Library.so");
    Place("FixtureEight", "Korvel.Agent.Eight.Library.so");

    ModuleManager manager(dependencies);
    EXPECT_EQ(manager.GetLoadedIds(), Codes({8}));
    const struct {
        std::string needle;
        std::size_t count;
        std::string level;
    } expected[] = {
        {"Unable to load " + junk.string() + " wxDynamicLibrary load return false", 1, "ERR"},
        {" Error loading " + junk.string() + " ", 1, "ERR"},
        {"Module doesn't have the needed symbol", 1, "ERR"},
        {" Error loading " + noEntry.string() + " ", 1, "ERR"},
        {" Error loading " + null.string() + " ", 1, "ERR"},
        {null.string() + " wasn't loaded", 1, "DBG"},
        {"Module created: 8", 1, "INF"},
        {"Library found: ", 4, "INF"},
    };
    for (const auto& line : expected) {
        const auto found = Korvel::Testing::FindLogLines(root.LogFile(), line.needle);
        ASSERT_EQ(found.size(), line.count) << line.needle;
        EXPECT_EQ(found[0].level, line.level) << line.needle;
    }
}

TEST_F(ModuleLoaderTest, TheFirstListedLibraryOfAProductWinsAndTheOtherModuleIsDestroyedAtOnce) {
    const auto a = Place("FixtureOne", "Korvel.Agent.A.Library.so");
    const auto b = Place("FixtureOneBis", "Korvel.Agent.B.Library.so");
    std::vector<fs::path> listed;
    for (const auto& entry : fs::directory_iterator(root.Bin()))
        if (entry.path() == a || entry.path() == b) listed.push_back(entry.path());
    ASSERT_EQ(listed.size(), 2u);

    ModuleManager manager(dependencies);
    EXPECT_EQ(Messages("Module created"), std::vector<std::string>{"Module created: 1"});
    // The dropped wrapper's destructor names its library and destroys its module at once.
    EXPECT_EQ(Messages(">>name"), std::vector<std::string>{">>name " + listed[1].string()});
    EXPECT_EQ(Count("Fixture 1 destructor ends"), 1u);
    EXPECT_EQ(Count("Releasing module " + listed[1].string()), 1u);
}

TEST_F(ModuleLoaderTest, ExpiredDependenciesAreRefusedBeforeAnyLibraryIsTouched) {
    Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
    std::weak_ptr<Korvel::Common::ModuleDependencies> expired;
    try {
        ModuleManager manager(expired);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to start ModuleManager due ModuleDependencies is not valid");
    }
    EXPECT_EQ(Count("Library found"), 0u);
}

TEST_F(ModuleLoaderTest, AMissingExecutableFolderReachesTheCreator) {
    root.hostFacts->executablePath = root.Root() / "nowhere" / "agent_under_test";
    EXPECT_THROW(ModuleManager manager(dependencies), fs::filesystem_error);
}

TEST_F(ModuleLoaderTest, ALibrarySeesTheSameSingletonsAsTheProgram) {
    Place("FixtureHelvio", "Korvel.Agent.Helvio.Library.so");
    ModuleManager manager(dependencies);
    const auto module = manager.GetModuleObject(static_cast<ProductCodes>(30)).lock();
    ASSERT_TRUE(module);
    const auto action = module->GetAction(9002, ActionParameters());
    ASSERT_TRUE(action.GetFunction());
    std::ostringstream own;
    own << static_cast<const void*>(Korvel::Common::Logger::GetInstance()) << " "
        << static_cast<const void*>(Korvel::Common::TimedMutexInfoStorage::GetHttpMutex().get()) << " "
        << static_cast<const void*>(&Korvel::Common::Platform::Current());
    EXPECT_EQ(action.GetFunction()().GetMessage(), own.str());
}

TEST_F(ModuleLoaderTest, TeardownReleasesEachModuleOnItsOwnThreadAndKeepsTheLibrariesMapped) {
    const auto one = Place("FixtureOne", "Korvel.Agent.One.Library.so");
    Place("FixtureEight", "Korvel.Agent.Eight.Library.so");
    Place("FixtureHelvio", "Korvel.Agent.Helvio.Library.so");
    {
        auto manager = std::make_unique<ModuleManager>(dependencies);
        ASSERT_EQ(manager->GetLoadedIds(), Codes({1, 8, 30}));
        ModuleValidator validator(std::move(manager));
    }
    for (int code : {1, 8, 30}) {
        const auto about =
            Korvel::Testing::FindLogLines(root.LogFile(), "About to release module " + std::to_string(code));
        const auto released =
            Korvel::Testing::FindLogLines(root.LogFile(), "Module " + std::to_string(code) + " has been released");
        ASSERT_EQ(about.size(), 1u) << code;
        ASSERT_EQ(released.size(), 1u) << code;
        const std::string thread = "TH:DeleterModule" + std::to_string(code);
        EXPECT_EQ(about[0].thread.substr(0, about[0].thread.find(' ')), thread);
        EXPECT_EQ(released[0].thread.substr(0, released[0].thread.find(' ')), thread);
        // The module object itself goes on its release thread.
        const auto destroyed =
            Korvel::Testing::FindLogLines(root.LogFile(), "Fixture " + std::to_string(code) + " destructor ends");
        ASSERT_EQ(destroyed.size(), 1u);
        EXPECT_EQ(destroyed[0].thread.substr(0, destroyed[0].thread.find(' ')), thread);
    }
    const auto loader = Korvel::Testing::FindLogLines(root.LogFile(), ">>name " + one.string());
    ASSERT_EQ(loader.size(), 1u);
    EXPECT_EQ(Count("Timeout"), 0u);

    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    EXPECT_NE(text.str().find(one.string()), std::string::npos);
}

/// Where code may come from: the service runs as root.
TEST(ModuleLoaderSafetyTest, CodeFromAFileOrFolderOthersCouldChangeIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& library, ModuleRoot& self)> arrange;
        bool loads;
        const char* refusal;
    };
    const Case cases[] = {
        {"installed", [](const fs::path&, ModuleRoot&) {}, true, ""},
        {"world-writable file",
         [](const fs::path& library, ModuleRoot&) {
             fs::permissions(library, fs::perms::others_write, fs::perm_options::add);
         },
         false, "writable by group or others"},
        {"group-writable file",
         [](const fs::path& library, ModuleRoot&) {
             fs::permissions(library, fs::perms::group_write, fs::perm_options::add);
         },
         false, "writable by group or others"},
        {"owned by another user",
         [](const fs::path& library, ModuleRoot&) { ASSERT_EQ(::chown(library.c_str(), 12345, 12345), 0); }, false,
         "owned by neither root nor this user"},
        {"owned by the effective user",
         [](const fs::path& library, ModuleRoot& self) {
             ASSERT_EQ(::chown(library.c_str(), 12345, 12345), 0);
             self.root.userDirectory->effectiveUid = 12345;
         },
         true, ""},
        {"a link to the library",
         [](const fs::path& library, ModuleRoot&) {
             const auto real = library.parent_path() / "real.bin";
             fs::rename(library, real);
             fs::create_symlink(real, library);
         },
         false, "not a regular file"},
        {"group-writable folder",
         [](const fs::path& library, ModuleRoot&) {
             fs::permissions(library.parent_path(), fs::perms::group_write, fs::perm_options::add);
         },
         false, "writable by group or others"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRoot self;
        const auto library = self.Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
        c.arrange(library, self);
        ModuleManager manager(self.dependencies);
        EXPECT_EQ(manager.GetLoadedIds().size(), c.loads ? 1u : 0u);
        const auto refusals = Korvel::Testing::FindLogLines(self.root.LogFile(), "Refusing to load code from");
        if (c.loads) {
            EXPECT_TRUE(refusals.empty());
        } else {
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals[0].level, "ERR");
            EXPECT_NE(refusals[0].message.find(c.refusal), std::string::npos) << refusals[0].message;
        }
    }
}

// The asset-inventory plug-in as the installation lays it out: beside the executable, loaded and bound.
TEST_F(ModuleLoaderTest, TheAssetInventoryPlugInBesideTheExecutableLoads) {
    fs::copy_file(KORVEL_TABULO_PLUGIN, root.Bin() / "Korvel.Agent.Tabulo.Library.so");

    ModuleManager manager(dependencies);
    EXPECT_EQ(manager.GetLoadedIds(), Codes({1}));
    EXPECT_EQ(Messages("Library found"), std::vector<std::string>{"Library found: Korvel.Agent.Tabulo.Library.so"});
    EXPECT_EQ(Messages("Module created"), std::vector<std::string>{"Module created: 1"});
}

// The power-management plug-in: loaded as a disabled shell, its USB tracker stopped on release.
TEST_F(ModuleLoaderTest, ThePowerManagementPlugInLoadsAsAShellAndStopsItsTrackerOnRelease) {
    fs::copy_file(KORVEL_VOLTARO_PLUGIN, root.Bin() / "Korvel.Agent.Voltaro.Library.so");
    {
        ModuleManager manager(dependencies);
        EXPECT_EQ(manager.GetLoadedIds(), Codes({31}));
        EXPECT_EQ(Messages("Module created"), std::vector<std::string>{"Module created: 31"});
        EXPECT_EQ(Messages("Disable on MAC"), std::vector<std::string>{"Module VOLTARO Disable on MAC"});
        const auto module = manager.GetModuleObject(VOLTARO).lock();
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetOutputExtensionFiles(), std::vector<std::string>{".jsonvoltaro"});
        EXPECT_FALSE(module->GetAction(31001, ActionParameters()).GetFunction());
        EXPECT_EQ(Count("Only Windows"), 0u);
    }
    EXPECT_EQ(Messages("Only Windows"), std::vector<std::string>{"Only Windows "});
}

// The software-delivery plug-in as the installation lays it out: loaded, bound, answering with 8.
TEST_F(ModuleLoaderTest, TheSoftwareDeliveryPlugInBesideTheExecutableLoads) {
    fs::copy_file(KORVEL_DELVAR_PLUGIN, root.Bin() / "Korvel.Agent.Delvar.Library.so");

    ModuleManager manager(dependencies);
    EXPECT_EQ(manager.GetLoadedIds(), Codes({8}));
    EXPECT_EQ(Messages("Library found"), std::vector<std::string>{"Library found: Korvel.Agent.Delvar.Library.so"});
    EXPECT_EQ(Messages("Module created"), std::vector<std::string>{"Module created: 8"});
    const auto module = manager.GetModuleObject(static_cast<ProductCodes>(8)).lock();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetProductCode(), 8);
    EXPECT_TRUE(module->GetOutputExtensionFiles().empty());
}

// The software-metering plug-in as the installation lays it out: loaded, bound, answering with 6.
TEST_F(ModuleLoaderTest, TheSoftwareMeteringPlugInBesideTheExecutableLoads) {
    fs::copy_file(KORVEL_METERIX_PLUGIN, root.Bin() / "Korvel.Agent.Meterix.Library.so");

    ModuleManager manager(dependencies);
    EXPECT_EQ(manager.GetLoadedIds(), Codes({6}));
    EXPECT_EQ(Messages("Library found"), std::vector<std::string>{"Library found: Korvel.Agent.Meterix.Library.so"});
    EXPECT_EQ(Messages("Module created"), std::vector<std::string>{"Module created: 6"});
    const auto module = manager.GetModuleObject(static_cast<ProductCodes>(6)).lock();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetProductCode(), 6);
    EXPECT_EQ(module->GetOutputExtensionFiles(), std::vector<std::string>{".jsonmeterix"});
    EXPECT_FALSE(module->GetAction(32012, ActionParameters()).GetFunction());
}

}  // namespace
