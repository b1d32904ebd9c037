#include "Base/Common/Util/Paths.h"

#include "Base/Common/Platform/PrefixedFileSystemRoot.h"
#include "Base/Common/Security/TrustedCodeLocation.h"
#include "Base/Common/Util/DeliveryFolder.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Korvel::Common::Paths;
using Korvel::Testing::TestRoot;
namespace fs = std::filesystem;

TEST(Paths, ServiceFolderIsCreatedWithItsParents) {
    TestRoot root;
    ASSERT_FALSE(fs::exists(root.Root() / "etc"));
    EXPECT_EQ(Paths(Paths::Logs).AppData(), root.ServiceDir("logs"));
    EXPECT_TRUE(fs::is_directory(root.ServiceDir("logs")));
    EXPECT_EQ(Paths(Paths::Base).AppData(), root.ServiceBase());
}

TEST(Paths, CreateFolderStructureMakesTheFourFoldersAndResetsTheKind) {
    TestRoot root;
    Paths paths(Paths::Out);
    paths.CreateFolderStructure();
    EXPECT_EQ(paths.GetType(), Paths::Base);
    for (const char* kind : {"logs", "temp", "data", "out"})
        EXPECT_TRUE(fs::is_directory(root.ServiceDir(kind))) << kind;
}

TEST(Paths, ServiceSubFoldersAreOwnerOnlyAndUserFoldersAreNot) {
    const auto modeOf = [](const fs::path& folder) { return fs::status(folder).permissions() & fs::perms::mask; };
    TestRoot root;
    // Made fresh by a lookup, or found wider (as an older version left them) and narrowed at start.
    (void)Paths(Paths::Logs).AppData();
    for (const char* kind : {"temp", "out"}) {
        fs::create_directories(root.ServiceDir(kind));
        fs::permissions(root.ServiceDir(kind), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
    }
    Paths(Paths::Base).CreateFolderStructure();
    for (const char* kind : {"logs", "temp", "data", "out"})
        EXPECT_EQ(modeOf(root.ServiceDir(kind)), fs::perms::owner_all) << kind;
    // The user's own folders keep the ordinary mode.
    const fs::path userLogs = Paths(Paths::Logs).UserDir();
    EXPECT_NE(modeOf(userLogs) & fs::perms::others_read, fs::perms::none) << userLogs;
}

// The one folder another account crosses: a package run as a credential user reaches its copy
// below it by name; listing and writing stay the service's.
TEST(Paths, TheDeliveryFolderIsCrossableByEveryAccountAndNarrowedToThat) {
    const auto modeOf = [](const fs::path& folder) { return fs::status(folder).permissions() & fs::perms::mask; };
    const auto crossable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "made by the start" : "found wider");
        TestRoot root;
        const fs::path delivery = root.ServiceBase() / "delivery";
        if (!fresh) {
            fs::create_directories(delivery);
            fs::permissions(delivery, fs::perms::all);
        }
        Paths(Paths::Base).CreateFolderStructure();
        EXPECT_EQ(Korvel::Common::DeliveryFolder(), delivery);
        EXPECT_EQ(modeOf(delivery), crossable);
        EXPECT_TRUE(Korvel::Common::IsTrustedCodeLocation(delivery, true));
        for (const char* kind : {"logs", "temp", "data", "out"})
            EXPECT_EQ(modeOf(root.ServiceDir(kind)), fs::perms::owner_all) << kind;
    }
}

TEST(Paths, UserLayoutFollowsHomeOrTheUserDatabase) {
    TestRoot root;
    EXPECT_EQ(Paths(Paths::Base).UserDir(), root.Home() / "Korvel" / "Korvel AGENT 9");

    unsetenv("HOME");
    root.userDirectory->effectiveUid = 501;
    root.userDirectory->users.push_back({"alice", 501, 20, root.Root() / "Users" / "alice"});
    EXPECT_EQ(Paths(Paths::Temp).UserDir(), root.Root() / "Users" / "alice" / "Korvel" / "Korvel AGENT 9" / "temp");
    EXPECT_TRUE(fs::is_directory(root.Root() / "Users" / "alice" / "Korvel" / "Korvel AGENT 9" / "temp"));
}

TEST(Paths, EmptyOrUnsetHomeGivesTheUserDatabaseHome) {
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        TestRoot root;
        root.userDirectory->effectiveUid = 501;
        root.userDirectory->users.push_back({"alice", 501, 20, root.Root() / "Users" / "alice"});
        if (home == nullptr)
            unsetenv("HOME");
        else
            setenv("HOME", home, 1);
        EXPECT_EQ(Paths(Paths::Base).UserDir(), root.Root() / "Users" / "alice" / "Korvel" / "Korvel AGENT 9")
            << (home ? "empty HOME" : "no HOME");
        EXPECT_FALSE(fs::exists(fs::current_path() / "Korvel")) << "a relative user folder was made";
    }
}

TEST(Paths, HomeOutsideTheTestRootIsRefusedWhileTesting) {
    TestRoot root;
    const fs::path outside = root.Root().parent_path() / (root.Root().filename().string() + "-outside");
    setenv("HOME", outside.c_str(), 1);
    EXPECT_THROW(Paths(Paths::Logs).UserDir(), std::logic_error);
    EXPECT_FALSE(fs::exists(outside));

    // A user-database home outside the root, reached through an empty HOME, is refused alike.
    setenv("HOME", "", 1);
    root.userDirectory->users.front().home = outside;
    EXPECT_THROW(Paths(Paths::Logs).UserDir(), std::logic_error);
    EXPECT_FALSE(fs::exists(outside));
}

TEST(Paths, HomeOutsideARootIsPlacedBelowItWhenNotTesting) {
    TestRoot root;
    setenv("HOME", "/srv/people/bob", 1);
    unsetenv("KORVEL_TESTING");
    const auto folder = Paths(Paths::Data).UserDir();
    setenv("KORVEL_TESTING", "1", 1);
    EXPECT_EQ(folder, root.Root() / "srv" / "people" / "bob" / "Korvel" / "Korvel AGENT 9" / "data");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(Paths, UnprefixedRootRefusesTheHomeWhileTesting) {
    TestRoot root;
    auto services = Korvel::Common::Platform::Current();
    services.fileSystemRoot = std::make_shared<Korvel::Common::Platform::PrefixedFileSystemRoot>("");
    auto previous = Korvel::Common::Platform::Replace(services);
    EXPECT_THROW(Paths(Paths::Base).UserDir(), std::logic_error);
    Korvel::Common::Platform::Replace(std::move(previous));
}

TEST(Paths, ExecutableFilesComeFromTheExecutablePath) {
    TestRoot root("service_program");
    EXPECT_EQ(Paths::ExecutablePathWithName(), root.Bin() / "service_program");
    EXPECT_EQ(Paths::ExecutablePath(), root.Bin());
    EXPECT_EQ(Paths::LogFile(), root.Bin() / "agent.config");

    root.hostFacts->executablePath.reset();
    EXPECT_EQ(Paths::ExecutablePath(), fs::current_path());
}

TEST(Paths, InvalidKindThrowsOutOfRange) {
    TestRoot root;
    EXPECT_THROW(Paths(static_cast<Paths::Type>(5)).AppData(), std::out_of_range);
}

TEST(Paths, CreationFailureIsSilent) {
    TestRoot root;
    // A file where the base folder's parent must be: the folder cannot be made.
    Korvel::Testing::WriteFile(root.Root() / "etc" / "Korvel", "not a folder");
    EXPECT_NO_THROW(Paths(Paths::Data).AppData());
    EXPECT_FALSE(fs::exists(root.ServiceDir("data")));
}

}  // namespace
