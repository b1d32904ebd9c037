#include "Modules/DELVAR/Performers/OutputFileManager.h"
#include "Modules/DELVAR/Performers/PackageCopyPerformer.h"
#include "Modules/DELVAR/Performers/PackagePerformer.h"
#include "Modules/DELVAR/Performers/PackageRegKeyPerformer.h"
#include "Modules/DELVAR/Performers/PatchLitePerformer.h"
#include "Modules/DELVAR/Performers/PatchPerformer.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/TestData.h"

namespace {

using namespace Korvel::Delvar;
using Korvel::Testing::Messages;
using Korvel::Testing::ReadFile;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

class PerformerFrameworkTest : public testing::Test {
protected:
    PerformerFrameworkTest() { Korvel::Testing::LogAtLevel(7); }
    Korvel::Testing::TestRoot root;
};

// Which performer the factory made.
std::string Kind(PerformerBase* performer) {
    if (performer == nullptr) return "none";
    if (dynamic_cast<PackagePerformer*>(performer) != nullptr) return "package";
    if (dynamic_cast<PackageCopyPerformer*>(performer) != nullptr) return "copy";
    if (dynamic_cast<PatchPerformer*>(performer) != nullptr) return "patch";
    if (dynamic_cast<PatchLitePerformer*>(performer) != nullptr) return "patch lite";
    if (dynamic_cast<PackageRegKeyPerformer*>(performer) != nullptr) return "registry key";
    return "other";
}

TEST_F(PerformerFrameworkTest, TheFactoryChoosesByProjectTypeThenByPackageOrActionType) {
    struct Case {
        std::int32_t projectType;
        std::int32_t packageType;
        std::int32_t actionType;
        std::string kind;
        std::string line;
        std::string level;
    };
    const std::vector<Case> cases = {
        {2, 2, 1, "patch", "Constructing a patch performer", "DBG"},
        {2, 4, 1, "patch lite", "Constructing a patch lite performer", "DBG"},
        {2, 1, 1, "none", "Unsupported package type for Updates", "WRN"},
        {1, -1, 2, "copy", "Constructing a package performer Copy", "DBG"},
        {1, -1, 3, "registry key", "Constructing a package performer Registry Key", "DBG"},
        {1, -1, 5, "package", "Constructing a package performer Execution", "DBG"},
        {-1, 2, 1, "package", "Constructing a package performer Execution", "DBG"},
    };
    const PerformerFactory factory;
    auto count = [&](const std::string& text) { return Korvel::Testing::FindLogLines(root.LogFile(), text).size(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + " " + std::to_string(c.projectType) + "/" + std::to_string(c.packageType) + "/" +
                     std::to_string(c.actionType));
        const auto before = count(c.line);
        const auto ordinaryBefore = count("according to action type");
        PackageInfo package;
        package.packageType = c.packageType;
        package.packageActionType = c.actionType;
        const auto performer = factory.GetPerformer(package, {}, c.projectType);
        EXPECT_EQ(Kind(performer.get()), c.kind);
        const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), c.line);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().level, c.level);
        EXPECT_EQ(count("according to action type") - ordinaryBefore, c.projectType == 2 ? 0u : 1u);
    }
}

// The copy a performer runs stays the service's alone: no account but root may read it.
TEST_F(PerformerFrameworkTest, FilePermissionsBecomeOwnerOnly) {
    const auto file = root.Root() / "package.sh";
    WriteFile(file, "exit 0\n");
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
    PackagePerformer performer(PackageInfo{}, {});
    EXPECT_TRUE(performer.SetFilePermissions(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(performer.SetFilePermissions(root.Root() / "missing.sh"));
}

TEST_F(PerformerFrameworkTest, TheHeadOfALargeFileIsItsFirstTwoMebibytesPrintableOnly) {
    const auto file = root.Root() / "big.log";
    WriteFile(file, Korvel::Testing::RandomBytes(3 * 1024 * 1024, 7));
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto expected =
        runner.RunShell("head -c 2097152 '" + file.string() + "' | tr -cd '\\40-\\176'", std::chrono::seconds(30));
    ASSERT_EQ(expected.status, 0);
    const OutputFileManager manager(root.Root(), "big.log");
    const std::string head = manager.ReadFileHead();
    EXPECT_EQ(head.size(), expected.output.size());
    EXPECT_TRUE(head == expected.output);
    EXPECT_EQ(Messages(root, "will be processed."),
              (std::vector<std::string>{"2097152KB from file big.log will be processed."}));
}

TEST_F(PerformerFrameworkTest, LinesEmptyMissingLinkedAndFolderFiles) {
    WriteFile(root.Root() / "three.log", "x\ny\r\n\tz\n");
    const OutputFileManager three(root.Root(), "three.log");
    EXPECT_TRUE(three.FileExists());
    EXPECT_EQ(three.ReadLastLines(2), "y\r\nz");
    EXPECT_EQ(three.ReadLastLines(9), "x\ny\r\nz");
    EXPECT_EQ(three.ReadFileHead(), "xyz");
    EXPECT_EQ(three.ReadFileTail(), "xyz");
    EXPECT_EQ(three.GetFullPath(), root.Root() / "three.log");

    WriteFile(root.Root() / "empty.log", "");
    const OutputFileManager empty(root.Root(), "empty.log");
    EXPECT_EQ(empty.ReadLastLines(3), "Log file is empty");
    EXPECT_EQ(empty.ReadFileHead(), "");

    const OutputFileManager missing(root.Root(), "missing.log");
    EXPECT_FALSE(missing.FileExists());
    EXPECT_EQ(missing.ReadFileHead(), "Output File Not Found");
    EXPECT_EQ(missing.ReadLastLines(1), "Output File Not Found");
    const auto notFound = Korvel::Testing::FindLogLines(root.LogFile(), "File missing.log not found in path ");
    ASSERT_EQ(notFound.size(), 2u);
    EXPECT_EQ(notFound[0].level, "ERR");
    EXPECT_NE(notFound[0].message.find("File missing.log not found in path " + root.Root().string()),
              std::string::npos);

    WriteFile(root.Root() / "secret", "do not read me");
    fs::create_symlink(root.Root() / "secret", root.Root() / "link.log");
    fs::create_symlink(root.Root() / "nowhere", root.Root() / "dangling.log");
    fs::create_directory(root.Root() / "folder.log");
    for (const std::string name : {"link.log", "dangling.log", "folder.log"}) {
        SCOPED_TRACE(name);
        const OutputFileManager refused(root.Root(), name);
        EXPECT_EQ(refused.ReadFileHead(), "Error opening output file");
        EXPECT_EQ(refused.ReadLastLines(1), "Error opening output file");
    }
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Cannot open file").size(), 3u);
}

}  // namespace
