#include "Base/Common/Util/Paths.h"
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
    for (const char* kind : {"logs", "temp", "data", "out"}) EXPECT_TRUE(fs::is_directory(root.ServiceDir(kind))) << kind;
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
