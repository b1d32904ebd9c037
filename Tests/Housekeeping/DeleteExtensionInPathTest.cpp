// Deleting files by extension below a folder.
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Korvel::Testing::WriteFile;

TEST(DeleteExtensionInPath, DeletesMatchingFilesButNotExcludedOrLinked) {
    Korvel::Testing::TestRoot root;
    Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
    const fs::path tree = root.Root() / "tree";
    const fs::path outside = root.Root() / "outside";
    for (const char* name : {"a.log", "b.Log", "d.logx", "sub/deep/c.LOG", "excluded/e.log", "keep.txt"})
        WriteFile(tree / name, name);
    WriteFile(outside / "f.log", "f");
    WriteFile(outside / "g.log", "g");
    fs::create_directory_symlink(outside, tree / "folder-link");
    fs::create_symlink(outside / "g.log", tree / "link.log");

    DeleteExtensionInPath("LOG", tree.string(), {(tree / "excluded").string()});

    EXPECT_FALSE(fs::exists(tree / "a.log"));
    EXPECT_FALSE(fs::exists(tree / "b.Log"));
    EXPECT_FALSE(fs::exists(tree / "sub" / "deep" / "c.LOG"));
    EXPECT_TRUE(fs::exists(tree / "d.logx"));
    EXPECT_TRUE(fs::exists(tree / "keep.txt"));
    EXPECT_TRUE(fs::exists(tree / "excluded" / "e.log"));
    EXPECT_TRUE(fs::exists(outside / "f.log"));
    EXPECT_TRUE(fs::exists(outside / "g.log"));
    EXPECT_TRUE(fs::is_symlink(tree / "link.log"));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Successfully deleted file ").size(), 3u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Skipping excluded directory: ").size(), 1u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Starting deletion of files with extension '.log'").size(), 1u);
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
