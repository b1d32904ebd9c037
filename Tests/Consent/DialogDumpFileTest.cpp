// The dialog dump's file: appended to, created for its owner only, never written through a link
// or into anything but a regular file.
#include "CORE/Business/User/GUI/DialogDump.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Korvel::CORE::AppendDumpLine;

TEST(DialogDumpFileTest, LinesAreAppendedToANewFileOfTheOwnerOnly) {
    Korvel::Testing::TestRoot root;
    const auto file = root.Root() / "dump.jsonl";
    const auto mask = ::umask(0);  // the mode is the dump's own, not what the umask leaves
    EXPECT_TRUE(AppendDumpLine(file, R"({"dialog":"A"})"));
    ::umask(mask);
    EXPECT_TRUE(AppendDumpLine(file, R"({"dialog":"B"})"));
    EXPECT_EQ(Korvel::Testing::ReadFile(file), "{\"dialog\":\"A\"}\n{\"dialog\":\"B\"}\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DialogDumpFileTest, ALinkAFolderOrAPipeInPlaceOfTheFileIsNeverWritten) {
    Korvel::Testing::TestRoot root;
    const auto target = root.Root() / "target";
    Korvel::Testing::WriteFile(target, "kept\n");
    const auto link = root.Root() / "link";
    fs::create_symlink(target, link);
    const auto dangling = root.Root() / "dangling";
    fs::create_symlink(root.Root() / "missing", dangling);
    const auto folder = root.Root() / "folder";
    fs::create_directories(folder);
    const auto fifo = root.Root() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {link, dangling, folder, fifo}) EXPECT_FALSE(AppendDumpLine(path, "x")) << path;
    EXPECT_EQ(Korvel::Testing::ReadFile(target), "kept\n");
    EXPECT_FALSE(fs::exists(root.Root() / "missing"));
}

}  // namespace
