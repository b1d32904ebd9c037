// Deleting files by extension below a folder.
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Korvel::Testing::WriteFile;

TEST(DeleteExtensionInPath, DeletesMatchingFilesButNotExcludedOrLinked) {
    Korvel::Testing::TestRoot root;
    Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
    const fs::path tree = root.Root() / "tree";
    const fs::path outside = root.Root() / "outside";
    for (const char* name :
         {"a.log", "b.Log", "d.logx", "sub/deep/c.LOG", "excluded/e.log", "keep.txt", "sub/kept.log"})
        WriteFile(tree / name, name);
    WriteFile(outside / "f.log", "f");
    WriteFile(outside / "g.log", "g");
    fs::create_directory_symlink(outside, tree / "folder-link");
    fs::create_symlink(outside / "g.log", tree / "link.log");

    DeleteExtensionInPath("LOG", tree.string(), {(tree / "excluded").string(), (tree / "sub" / "kept.log").string()});

    EXPECT_FALSE(fs::exists(tree / "a.log"));
    EXPECT_FALSE(fs::exists(tree / "b.Log"));
    EXPECT_FALSE(fs::exists(tree / "sub" / "deep" / "c.LOG"));
    EXPECT_TRUE(fs::exists(tree / "d.logx"));
    EXPECT_TRUE(fs::exists(tree / "keep.txt"));
    EXPECT_TRUE(fs::exists(tree / "excluded" / "e.log"));
    EXPECT_TRUE(fs::exists(tree / "sub" / "kept.log"));
    EXPECT_TRUE(fs::exists(outside / "f.log"));
    EXPECT_TRUE(fs::exists(outside / "g.log"));
    EXPECT_TRUE(fs::is_symlink(tree / "link.log"));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Successfully deleted file ").size(), 3u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Skipping excluded directory: ").size(), 1u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Starting deletion of files with extension '.log'").size(),
              1u);
}

// Builds a folder whose own path fits the system's path limit while the full path of a long entry
// name in it does not: the folder lists, but that entry's type cannot be read (as root too).
fs::path FolderAtThePathLimit(const fs::path& base) {
    constexpr std::size_t LENGTH = PATH_MAX - 150;
    fs::path folder = base;
    while (folder.string().size() + 1 + 200 < LENGTH) folder /= std::string(200, 'd');
    folder /= std::string(std::max<std::size_t>(1, LENGTH - folder.string().size() - 1), 'e');
    fs::create_directories(folder);
    return folder;
}

TEST(DeleteExtensionInPath, AnEntryThatCannotBeReadIsLoggedAndTheWalkGoesOn) {
    Korvel::Testing::TestRoot root;
    auto* logger = Korvel::Common::Logger::GetInstance();
    logger->SetLogFileName();
    logger->SetLogLevel("5");
    const fs::path folder = FolderAtThePathLimit(root.Root() / "tree");
    std::string unreadable(250, 'u');
    unreadable.append(".log");
    ASSERT_GT((folder / unreadable).string().size(), static_cast<std::size_t>(PATH_MAX));
    for (const char* name : {"a.log", "b.log", "c.log"}) WriteFile(folder / name, name);
    WriteFile(root.Root() / "tree" / "top.log", "top");
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const int file = ::openat(descriptor, unreadable.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);

    DeleteExtensionInPath("log", (root.Root() / "tree").string(), {});

    for (const char* name : {"a.log", "b.log", "c.log"}) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_FALSE(fs::exists(root.Root() / "tree" / "top.log"));
    EXPECT_EQ(::faccessat(descriptor, unreadable.c_str(), F_OK, 0), 0);
    ::unlinkat(descriptor, unreadable.c_str(), 0);
    ::close(descriptor);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Cannot determine if ").size(), 1u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Successfully deleted file ").size(), 4u);
}

TEST(DeleteExtensionInPath, ExcludedRootAndMissingRootDeleteNothing) {
    Korvel::Testing::TestRoot root;
    const fs::path tree = root.Root() / "tree";
    WriteFile(tree / "a.log", "a");
    DeleteExtensionInPath(".log", tree.string(), {tree.string()});
    EXPECT_TRUE(fs::exists(tree / "a.log"));
    DeleteExtensionInPath(".log", (root.Root() / "missing").string(), {});
    EXPECT_TRUE(fs::exists(tree / "a.log"));
}

}  // namespace
