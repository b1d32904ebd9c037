// Clean-up by age and by name.
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace Platform = Korvel::Common::Platform;
using namespace std::chrono_literals;
using Korvel::Common::RemoveFilesManager;
using Korvel::Testing::WriteFile;

class RemoveFilesManagerTest : public ::testing::Test {
protected:
    // Sets the write time `age` before the (fake) clock's now.
    void Age(const fs::path& path, std::chrono::seconds age) {
        const auto when = std::chrono::system_clock::to_time_t(root.clock->Now() - age);
        boost::filesystem::last_write_time(boost::filesystem::path(path.string()), when);
    }
    fs::path File(const std::string& relative, std::chrono::seconds age) {
        const fs::path path = folder / relative;
        WriteFile(path, relative);
        Age(path, age);
        return path;
    }

    Korvel::Testing::TestRoot root;
    fs::path folder = root.Root() / "downloads";
};

TEST_F(RemoveFilesManagerTest, FilesOlderThanTheLimitGo) {
    const auto old = File("old.bin", 61min);
    const auto young = File("young.bin", 59min);
    const auto exact = File("exact.bin", 60min);
    const auto nested = File("sub/nested.bin", 120min);
    RemoveFilesManager::RemoveFilesFromDirectory(folder.string(), 60min);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(exact));
    EXPECT_TRUE(fs::exists(nested));  // subfolders are not touched
}

TEST_F(RemoveFilesManagerTest, SubfoldersLoseOldFilesAndGoWhenEmpty) {
    File("top-old.bin", 2h);
    File("top-young.bin", 1min);
    File("a/old.bin", 2h);
    File("b/old.bin", 2h);
    File("b/young.bin", 1min);
    File("c/old.bin", 2h);
    File("c/deeper/old.bin", 2h);
    RemoveFilesManager::RemoveFilesFromDirectoryAndSubfolders(folder.string(), 60min);
    EXPECT_FALSE(fs::exists(folder / "top-old.bin"));
    EXPECT_TRUE(fs::exists(folder / "top-young.bin"));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_TRUE(fs::exists(folder / "b" / "young.bin"));
    EXPECT_FALSE(fs::exists(folder / "b" / "old.bin"));
    EXPECT_FALSE(fs::exists(folder / "c" / "old.bin"));
    EXPECT_TRUE(fs::exists(folder / "c" / "deeper" / "old.bin"));  // deeper levels are not visited
}

TEST_F(RemoveFilesManagerTest, LinkToAFolderElsewhereIsNotCleaned) {
    const fs::path elsewhere = root.Root() / "elsewhere";
    WriteFile(elsewhere / "keep.bin", "keep");
    Age(elsewhere / "keep.bin", 5h);
    fs::create_directories(folder);
    fs::create_directory_symlink(elsewhere, folder / "link");
    RemoveFilesManager::RemoveFilesFromDirectoryAndSubfolders(folder.string(), 60min);
    EXPECT_TRUE(fs::exists(elsewhere / "keep.bin"));
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
}

TEST_F(RemoveFilesManagerTest, SingleFileByAge) {
    const auto old = File("old.bin", 61min);
    const auto young = File("young.bin", 59min);
    EXPECT_TRUE(RemoveFilesManager::RemoveFile(boost::filesystem::path(old.string()), 60min));
    EXPECT_FALSE(RemoveFilesManager::RemoveFile(boost::filesystem::path(young.string()), 60min));
    EXPECT_FALSE(RemoveFilesManager::RemoveFile(boost::filesystem::path((folder / "missing").string()), 0min));
    EXPECT_FALSE(RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), 0min));  // a folder
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
}

TEST_F(RemoveFilesManagerTest, ByNameDeletesOnlyInsideTheFolder) {
    File("target.bin", 0s);
    File("sub/inner.bin", 0s);
    WriteFile(root.Root() / "parent.bin", "p");
    fs::create_directories(folder / "emptydir");
    const fs::path working = fs::current_path();
    fs::current_path(folder);
    const struct {
        std::string folder;
        std::string name;
    } refused[] = {
        {"", "target.bin"},
        {folder.string(), ""},
        {folder.string(), "."},
        {folder.string(), ".."},
        {folder.string(), "sub/inner.bin"},
        {folder.string(), "../parent.bin"},
        {folder.string(), "/etc"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(RemoveFilesManager::RemoveFile(boost::filesystem::path(c.folder), c.name))
            << c.folder << " " << c.name;
    fs::current_path(working);
    EXPECT_TRUE(fs::exists(folder / "target.bin"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "inner.bin"));
    EXPECT_TRUE(fs::exists(root.Root() / "parent.bin"));

    EXPECT_TRUE(RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), std::string("target.bin")));
    EXPECT_FALSE(fs::exists(folder / "target.bin"));
    EXPECT_FALSE(RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), std::string("target.bin")));
    EXPECT_TRUE(RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), std::string("emptydir")));
    EXPECT_FALSE(
        RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), std::string("sub")));  // not empty
    EXPECT_TRUE(fs::exists(folder / "sub" / "inner.bin"));
}

TEST_F(RemoveFilesManagerTest, DirectoryGoesByItsOwnAge) {
    const fs::path oldFolder = root.Root() / "old-exec";
    WriteFile(oldFolder / "new-inside.bin", "x");  // newer than its folder
    Age(oldFolder, 25h);
    const fs::path youngFolder = root.Root() / "young-exec";
    fs::create_directories(youngFolder);
    Age(youngFolder, 23h);
    const fs::path exactFolder = root.Root() / "exact-exec";
    fs::create_directories(exactFolder);
    Age(exactFolder, 24h);
    EXPECT_TRUE(RemoveFilesManager::DeleteDirectory(oldFolder.string(), 24h));
    EXPECT_FALSE(RemoveFilesManager::DeleteDirectory(youngFolder.string(), 24h));
    EXPECT_TRUE(RemoveFilesManager::DeleteDirectory(exactFolder.string(), 24h));
    EXPECT_FALSE(RemoveFilesManager::DeleteDirectory((root.Root() / "missing").string(), 0h));
    WriteFile(root.Root() / "plain.bin", "x");
    EXPECT_FALSE(RemoveFilesManager::DeleteDirectory((root.Root() / "plain.bin").string(), 0h));
    EXPECT_FALSE(fs::exists(oldFolder));
    EXPECT_TRUE(fs::exists(youngFolder));
    EXPECT_FALSE(fs::exists(exactFolder));
}

TEST_F(RemoveFilesManagerTest, MissingFolderIsLogged) {
    Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
    RemoveFilesManager::RemoveFilesFromDirectory((root.Root() / "missing").string(), 1min);
    RemoveFilesManager::RemoveFilesFromDirectoryAndSubfolders((root.Root() / "missing").string(), 1min);
    const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
    const auto count = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.find("the directory  \"") != std::string::npos;
    });
    EXPECT_EQ(count, 1);
}

// Ages set by the outside tool against the real clock.
TEST(RemoveFilesManagerRealClock, AgesSetWithTouch) {
    Korvel::Testing::TestRoot root;
    root.UseHostClock();
    root.UseHostCommandRunner();
    const fs::path folder = root.Root() / "downloads";
    WriteFile(folder / "old.bin", "o");
    WriteFile(folder / "young.bin", "y");
    const fs::path execution = root.Root() / "exec";
    fs::create_directories(execution);
    auto touch = [](const std::string& ago, const fs::path& path) {
        return Platform::CommandRunner().Run({"touch", {"-d", ago, path.string()}, std::nullopt, std::nullopt}).status;
    };
    ASSERT_EQ(touch("61 minutes ago", folder / "old.bin"), 0);
    ASSERT_EQ(touch("59 minutes ago", folder / "young.bin"), 0);
    ASSERT_EQ(touch("25 hours ago", execution), 0);
    RemoveFilesManager::RemoveFilesFromDirectory(folder.string(), 60min);
    EXPECT_FALSE(fs::exists(folder / "old.bin"));
    EXPECT_TRUE(fs::exists(folder / "young.bin"));
    EXPECT_TRUE(RemoveFilesManager::DeleteDirectory(execution.string(), 24h));
}

}  // namespace
