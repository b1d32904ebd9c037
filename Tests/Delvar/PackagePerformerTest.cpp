#include "Base/Common/Platform/Platform.h"
#include "Modules/DELVAR/Performers/PackagePerformer.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"

#include <signal.h>

#include <cerrno>

namespace {

using namespace Korvel::Delvar;
using Korvel::Common::Platform::CommandLine;
using Korvel::Common::Platform::CommandResult;
using Korvel::Testing::FakeCommandRunner;
using Korvel::Testing::Messages;
using Korvel::Testing::ReadFile;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

// A package whose file lies in an execution folder of the test root.
class PackagePerformerTest : public testing::Test {
protected:
    PackagePerformerTest() { Korvel::Testing::LogAtLevel(7); }

    PackageInfo Package(const std::string& fileName, const std::string& command = "",
                        const std::string& outputFile = "") {
        fs::create_directories(folder);
        PackageInfo package;
        package.id = 5;
        package.executionId = 1;
        package.name = fileName;
        package.path = (folder / fileName).string();
        package.command = command;
        package.outputFile = outputFile;
        if (!fs::exists(package.path)) WriteFile(package.path, "exit 0\n");
        return package;
    }
    static PackageInfo Perform(const PackageInfo& package, std::vector<CredentialInfo> credentials = {},
                               std::chrono::milliseconds timeout = PerformerBase::TIME_OUT_EXECUTION) {
        PackagePerformer performer(package, std::move(credentials), timeout);
        return performer();
    }
    static std::string Key(std::vector<std::string> words) {
        std::string key;
        for (const auto& word : words) key += (key.empty() ? "" : " ") + word;
        return key;
    }
    std::string Installer() const { return Korvel::Common::Platform::SystemPath("/usr/sbin/installer").string(); }

    Korvel::Testing::TestRoot root;
    fs::path folder = root.Root() / "Executions" / "1";
};

TEST_F(PackagePerformerTest, EachKindOfFileBecomesOneProgramWithItsArgumentWords) {
    struct Case {
        std::string name;
        std::string file;
        std::string command;
        std::vector<std::string> argv;  // after the program; P stands for the package path
        std::string program;
    };
    const std::vector<Case> cases = {
        {"installer package", "Setup.PKG", "-ignored", {"-pkg", "P", "-target", "/"}, "installer"},
        {"script with words",
         "run me.sh",
         R"(-x 1 "a b" ';id' '$(id)')",
         {"-C", "P", "-x", "1", "a b", ";id", "$(id)"},
         "sh"},
        {"hostile path", "it's $HOME `id` a.sh", "", {"-C", "P"}, "sh"},
        {"shell signs and a line feed stay text",
         "tool.sh",
         "a > out | b\nc",
         {"-C", "P", "a", ">", "out", "|", "b\nc"},
         "sh"},
        {"open quote runs to the end", "q.sh", "a 'b c", {"-C", "P", "a", "b c"}, "sh"},
        {"backslash escapes", "e.sh", R"(a\ b \$x)", {"-C", "P", "a b", "$x"}, "sh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = Package(c.file, c.command);
        const std::string program = c.program == "installer" ? Installer() : c.program;
        std::vector<std::string> argv;
        for (const auto& word : c.argv) argv.push_back(word == "P" ? package.path : word);
        std::vector<std::string> words = {program};
        words.insert(words.end(), argv.begin(), argv.end());
        root.commandRunner->Answer(Key(words), "", 0);
        const auto before = root.commandRunner->CommandLines().size();
        const auto result = Perform(package);
        EXPECT_EQ(result.status, PackageInfo::EXECUTED);
        EXPECT_EQ(result.errorMessage, "");
        const auto lines = root.commandRunner->CommandLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().program, program);
        EXPECT_EQ(lines.back().arguments, argv);
        EXPECT_FALSE(lines.back().runAs.has_value());
        EXPECT_FALSE(lines.back().outputFile.has_value());
        EXPECT_EQ(fs::status(package.path).permissions() & fs::perms::all, static_cast<fs::perms>(0700));
    }
    const auto shown = Messages(root, "Attempting to execute '" + Installer());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Attempting to execute '" + Installer() + "' '-pkg' '" + (folder / "Setup.PKG").string() +
                            "' '-target' '/'");
    EXPECT_EQ(
        Messages(root, "Attempting to execute 'sh' '-C' '" + (folder / "it'\\''s $HOME `id` a.sh").string()).size(),
        1u);
}

TEST_F(PackagePerformerTest, ExitStatusesSignalsTimeOutsAndRefusalsBecomeTheirMessages) {
    const auto package = Package("job.sh");
    const std::string key = Key({"sh", "-C", package.path});
    struct Case {
        std::string name;
        CommandResult result;
        std::int32_t status;
        std::string message;
    };
    CommandResult exit3;
    exit3.status = 3;
    CommandResult killed;
    killed.status = 137;
    killed.waitStatus = SIGKILL;
    CommandResult late;
    late.status = 137;
    late.waitStatus = SIGKILL;
    late.timedOut = true;
    CommandResult unstarted;
    unstarted.status = -1;
    unstarted.waitStatus = -1;
    const std::vector<Case> cases = {
        {"exit 3", exit3, PackageInfo::EXECUTED_WITH_ERRORS, "Error code 3"},
        {"killed", killed, PackageInfo::EXECUTED_WITH_ERRORS, "Error code 137"},
        {"time limit", late, PackageInfo::EXECUTED_WITH_ERRORS, "Timeout for package execution reached"},
        {"no start", unstarted, PackageInfo::EXECUTED_WITH_ERRORS, "Failed to execute because the fork failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.commandRunner->AnswerResult(key, c.result);
        const auto result = Perform(package);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errorMessage, c.message);
    }
    EXPECT_EQ(Messages(root, "Command terminated by signal 9"),
              (std::vector<std::string>{"Command terminated by signal 9 ({Killed})"}));
    EXPECT_EQ(Messages(root, "Command exited with code 3").size(), 1u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Timeout for package execution reached")[0].level, "ERR");

    // Not a kind of file of this platform: nothing runs.
    const auto calls = root.commandRunner->Calls().size();
    const auto zip = Perform(Package("tool.zip"));
    EXPECT_EQ(zip.status, PackageInfo::NOT_EXECUTED);
    EXPECT_EQ(zip.errorMessage, "Invalid extension for this OS");
    EXPECT_EQ(root.commandRunner->Calls().size(), calls);

    // A refused switch to the credential user ends the run with the mapped error.
    CredentialInfo nobody;
    nobody.userName = "nobody";
    CommandResult refused;
    refused.status = 126;
    refused.runAsError = EPERM;
    root.commandRunner->AnswerResult(key, refused);
    const auto denied = Perform(package, {nobody});
    EXPECT_EQ(denied.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(denied.errorMessage, "This process has not enough privileges to do a seteuid executing job.sh");
    EXPECT_EQ(root.commandRunner->CommandLines().back().runAs->name, "nobody");
}

TEST_F(PackagePerformerTest, OutputFilesTakeTheirHeadIntoTheMessage) {
    // "stdout": the runner's output file in the execution folder.
    const auto captured = Package("out.sh", "", "stdout");
    root.commandRunner->Answer(Key({"sh", "-C", captured.path}), "line one\n\tline two\n", 3);
    const auto result = Perform(captured);
    EXPECT_EQ(result.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(result.errorMessage, "line oneline two");
    EXPECT_EQ(root.commandRunner->CommandLines().back().outputFile, folder / "execution.log");
    EXPECT_EQ(Messages(root, "Attempting to execute 'sh' '-C' '" + captured.path + "' > '" +
                                 (folder / "execution.log").string() + "' 2>&1")
                  .size(),
              1u);

    // A named file that the package never wrote.
    const auto named = Package("named.sh", "", "result.txt");
    root.commandRunner->Answer(Key({"sh", "-C", named.path}), "", 0);
    const auto missing = Perform(named);
    EXPECT_EQ(missing.status, PackageInfo::EXECUTED);
    EXPECT_EQ(missing.errorMessage, "Output File Not Found");

    // A relative name keeps its last component in the execution folder; an absolute path stays.
    WriteFile(folder / "x", "inside");
    WriteFile(root.Root() / "x", "outside");
    const auto climbing = Package("climb.sh", "", "../../x");
    root.commandRunner->Answer(Key({"sh", "-C", climbing.path}), "", 0);
    EXPECT_EQ(Perform(climbing).errorMessage, "inside");
    const auto absolute = Package("abs.sh", "", (root.Root() / "x").string());
    root.commandRunner->Answer(Key({"sh", "-C", absolute.path}), "", 0);
    EXPECT_EQ(Perform(absolute).errorMessage, "outside");
    fs::create_symlink(root.Root() / "x", folder / "linked.txt");
    const auto linked = Package("link.sh", "", "linked.txt");
    root.commandRunner->Answer(Key({"sh", "-C", linked.path}), "", 0);
    EXPECT_EQ(Perform(linked).errorMessage, "Error opening output file");
}

TEST_F(PackagePerformerTest, TheOtherPlatformsBuildersGiveArgumentVectors) {
    using P = PackagePerformer;
    struct Case {
        std::string name;
        CommandLine line;
        std::string program;
        std::vector<std::string> arguments;
    };
    const std::string path = "/x/it's a.bin";
    const std::string dpkg = Korvel::Common::Platform::SystemPath("/usr/bin/dpkg").string();
    const std::string rpm = Korvel::Common::Platform::SystemPath("/usr/bin/rpm").string();
    const std::vector<Case> cases = {
        {"msi", P::BuildMsiCommand(path, "/q A=1"), "msiexec", {"/i", path, "/q", "A=1"}},
        {"msu", P::BuildMsuCommand(path, "/quiet"), "wusa", {path, "/quiet"}},
        {"exe", P::BuildExeCommand(path, "-s"), path, {"-s"}},
        {"bat", P::BuildBatCommand(path, ""), "cmd.exe", {"/C", path}},
        {"ps1",
         P::BuildPs1Command(path, "-v"),
         "powershell.exe",
         {"-Noprofile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", path, "-v"}},
        {"deb", P::BuildDebCommand(path, ""), dpkg, {"-i", path}},
        {"deb with words", P::BuildDebCommand(path, "--force-all -i"), dpkg, {"--force-all", "-i", path}},
        {"rpm", P::BuildRpmCommand(path, ""), rpm, {"-i", path}},
        {"rpm with words", P::BuildRpmCommand(path, "-U"), rpm, {"-U", path}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line.program, c.program);
        EXPECT_EQ(c.line.arguments, c.arguments);
    }
    EXPECT_EQ(P::Quote("it's"), "'it'\\''s'");
}

}  // namespace
