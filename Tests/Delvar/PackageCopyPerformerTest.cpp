#include "Base/Common/Platform/Platform.h"
#include "Modules/DELVAR/Performers/PackageCopyPerformer.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Support/DataBaseTestSupport.h"

#include <functional>

namespace {

using namespace Korvel::Delvar;
using Korvel::Common::SessionInfo;
using Korvel::Testing::Messages;
using Korvel::Testing::ReadFile;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

constexpr const char* WRAPPER = "\nExecuted with errors \n";
constexpr const char* SUCCESS = "\nCopy operation was executed succesfully \n";
constexpr const char* NOTICE = "\nThe file arredy exists. It will be overwritten\n";
const std::string PAYLOAD("payload\0with\xff bytes\n", 20);

std::map<std::string, SessionInfo> OneSession(std::uint64_t userId) {
    SessionInfo session;
    session.userName = "user" + std::to_string(userId);
    session.sessionId = "1";
    session.userId = userId;
    return {{session.userName, session}};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The temporary names the copy may leave beside a target.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

class PackageCopyPerformerTest : public testing::Test {
protected:
    PackageCopyPerformerTest() {
        Korvel::Testing::LogAtLevel(7);
        fs::create_directories(execution);
        WriteFile(execution / "tool.bin", PAYLOAD);
    }
    PackageInfo Package(const std::string& destination) const {
        PackageInfo package;
        package.id = 5;
        package.name = "Tool";
        package.path = (execution / "tool.bin").string();
        package.destinationPath = destination;
        package.packageActionType = PackageInfo::COPY;
        return package;
    }
    PackageInfo Perform(const std::string& destination, PackageCopyPerformer::SessionSource sessions = {}) {
        if (!sessions) sessions = [] { return std::map<std::string, SessionInfo>(); };
        PackageCopyPerformer performer(Package(destination), {}, std::move(sessions));
        return performer();
    }
    fs::path Local(const std::string& path) const { return Korvel::Common::Platform::SystemPath(path); }

    Korvel::Testing::TestRoot root;
    fs::path execution = root.Root() / "Executions" / "1";
};

TEST_F(PackageCopyPerformerTest, EveryDestinationEndsWithItsStatusAndTheMessageInItsWords) {
    const fs::path tools = Korvel::Common::Platform::SystemPath("/Users/Shared/Tools");
    const fs::path plain = Korvel::Common::Platform::SystemPath("/Users/Shared/Plain");
    struct Case {
        std::string name;
        std::string destination;
        std::function<void()> arrange;
        std::int32_t status;
        std::string message;  // exact
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"missing folder", "/Users/Shared/Tools", [] {}, 6, SUCCESS, {"Copying package Tool to /Users/Shared/Tools"}},
        {"copy already there",
         "/Users/Shared/Tools",
         [&] {
             fs::create_directories(tools);
             WriteFile(tools / "tool.bin", "old");
         },
         6,
         std::string(NOTICE) + SUCCESS,
         {"the file  arredy exists. It will be overwritten "}},
        {"shared with slashes",
         "//srv/s",
         [] {},
         7,
         std::string(WRAPPER) + "The operation was not executed because the destination path is a shared folder\non "
                                "Directory: //srv/s\n\n",
         {}},
        {"shared with backslashes",
         "  \\\\srv\\s",
         [] {},
         7,
         std::string(WRAPPER) +
             "The operation was not executed because the destination path is a shared folder\non Directory:   "
             "\\\\srv\\s\n\n",
         {}},
        {"empty",
         "",
         [] {},
         7,
         std::string(WRAPPER) + "The operation was not executed because the destination path is empty\n\n",
         {}},
        {"one sign",
         "%A",
         [] {},
         7,
         std::string(WRAPPER) +
             "The operation was not executed because the destination path has an unclosed toekn %\n\n",
         {}},
        {"two adjacent signs",
         "a%%b",
         [] {},
         7,
         std::string(WRAPPER) +
             "The operation was not executed because the destination path has an unclosed toekn %\n\n",
         {}},
        {"three tokens",
         "%A%B%C%",
         [] {},
         7,
         std::string(WRAPPER) +
             "The operation was not executed because the destination path has more than one wildcard\n\n",
         {}},
        {"a regular file as the folder",
         "/Users/Shared/Plain",
         [&] {
             fs::create_directories(plain.parent_path());
             WriteFile(plain, "a file");
         },
         7,
         std::string(WRAPPER) + "The file was not copied \n\n Command response: Not a directory\non Directory: " +
             (plain / "tool.bin").string() + "\n\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(root.Root() / "Users", ignored);
        fs::remove_all(root.Root() / "srv", ignored);
        c.arrange();
        const auto result = Perform(c.destination);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errorMessage, c.message);
        if (c.status == 7) {
            EXPECT_EQ(Occurrences(result.errorMessage, WRAPPER), 1u);
        }
        for (const auto& line : c.logged) EXPECT_FALSE(Korvel::Testing::FindLogLines(root.LogFile(), line).empty());
        if (c.status == 6) {
            EXPECT_EQ(ReadFile(tools / "tool.bin"), PAYLOAD);
            EXPECT_EQ(fs::status(tools / "tool.bin").permissions(), fs::perms(0755));
        }
        EXPECT_TRUE(Leftovers(tools).empty());
        EXPECT_FALSE(fs::exists(root.Root() / "srv"));
    }
}

TEST_F(PackageCopyPerformerTest, ALinkAtTheTargetIsReplacedAndWhatItPointsToIsNeverWritten) {
    const auto tools = Local("/Users/Shared/Tools");
    fs::create_directories(tools);
    WriteFile(root.Root() / "victim.txt", "victim");
    fs::create_symlink(root.Root() / "victim.txt", tools / "tool.bin");
    fs::create_symlink(root.Root() / "nowhere", tools / "dangling");

    const auto result = Perform("/Users/Shared/Tools");
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(result.errorMessage, std::string(NOTICE) + SUCCESS);
    EXPECT_FALSE(fs::is_symlink(tools / "tool.bin"));
    EXPECT_EQ(ReadFile(tools / "tool.bin"), PAYLOAD);
    EXPECT_EQ(ReadFile(root.Root() / "victim.txt"), "victim");
    EXPECT_TRUE(Leftovers(tools).empty());
    // The package's bytes reach the target unchanged: cmp agrees.
    root.UseHostCommandRunner();
    const auto cmp = Korvel::Common::Platform::CommandRunner().Run(
        {"cmp", {(execution / "tool.bin").string(), (tools / "tool.bin").string()}});
    EXPECT_EQ(cmp.status, 0) << cmp.output;
}

TEST_F(PackageCopyPerformerTest, AFolderAtTheTargetNameStaysUntouchedAndFailsTheCopy) {
    const auto tools = Local("/Users/Shared/Tools");
    fs::create_directories(tools / "tool.bin");
    WriteFile(tools / "tool.bin" / "inside.txt", "kept");

    const auto result = Perform("/Users/Shared/Tools");
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.errorMessage, std::string(WRAPPER) + NOTICE +
                                       "The file was not copied \n\n Command response: Is a directory\non Directory: " +
                                       (tools / "tool.bin").string() + "\n\n");
    EXPECT_EQ(ReadFile(tools / "tool.bin" / "inside.txt"), "kept");
    EXPECT_TRUE(Leftovers(tools).empty());
}

TEST_F(PackageCopyPerformerTest, ServerPathsStayUnderTheRootFolder) {
    const auto result = Perform("/../../Users/../Users/Shared/Tools");
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(ReadFile(Local("/Users/Shared/Tools") / "tool.bin"), PAYLOAD);
    const auto relative = Perform("Relative/Here");
    EXPECT_EQ(relative.status, 6);
    EXPECT_EQ(ReadFile(Local("/Relative/Here") / "tool.bin"), PAYLOAD);
}

TEST_F(PackageCopyPerformerTest, ATokenWaitsAnHourForUsersThenFails) {
    const auto result = Perform("%HOME%/x");
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.errorMessage,
              std::string(WRAPPER) +
                  "The operation was not executed because there are not active users in order to resolve wildcard\n\n");
    const auto sleeps = root.sleeper->Sleeps();
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(60, std::chrono::seconds(60)));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Waiting for active users 60 seconds").size(), 60u);
    const auto none = Korvel::Testing::FindLogLines(
        root.LogFile(), "There is a wildcard in the destination path, but there are not actived users");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].level, "ERR");
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

// The system's own session list, which cannot see anybody here: no wait, the same outcome at once.
TEST_F(PackageCopyPerformerTest, ATokenFailsAtOnceWhereTheSystemCannotListUsers) {
    PackageCopyPerformer performer(Package("%HOME%/x"), {});
    const auto result = performer();
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.errorMessage,
              std::string(WRAPPER) +
                  "The operation was not executed because there are not active users in order to resolve wildcard\n\n");
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_TRUE(Korvel::Testing::FindLogLines(root.LogFile(), "Waiting for active users").empty());
    const auto why = Korvel::Testing::FindLogLines(root.LogFile(), "this system cannot list the logged-in users");
    ASSERT_EQ(why.size(), 1u);
    EXPECT_EQ(why[0].level, "ERR");
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(PackageCopyPerformerTest, AUserWhoseEnvironmentGivesNoFolderIsNamedInTheMessage) {
    // A name that is no variable name: nothing runs.
    const auto badName = Perform("%A-B%/x", [] { return OneSession(501); });
    EXPECT_EQ(badName.status, 7);
    EXPECT_EQ(badName.errorMessage,
              std::string(WRAPPER) +
                  "The operation was not executed because the destination path has a wildcard not found on environment "
                  "variables on User id: 501\n\n");
    EXPECT_TRUE(root.commandRunner->Calls().empty());

    // A good name: the line runs once for the user (not for root), leaves no file, and its private
    // folder goes again.
    const auto stamp = std::to_string(
        std::chrono::duration_cast<std::chrono::microseconds>(root.clock->Now().time_since_epoch()).count());
    const auto file = root.Root() / ("DelvarEnvTemp" + stamp) / (stamp + "501HOME.txt");
    const auto line = "cmd.exe /C echo %HOME% >> '" + file.string() + "'";
    root.commandRunner->Answer(line, "", 0);
    auto sessions = OneSession(501);
    sessions.merge(OneSession(0));
    const auto unresolved = Perform("%HOME%/x", [sessions] { return sessions; });
    EXPECT_EQ(unresolved.status, 7);
    EXPECT_EQ(Occurrences(unresolved.errorMessage, "on User id: 501\n"), 1u);
    EXPECT_EQ(Occurrences(unresolved.errorMessage, "on User id: 0\n"), 0u);
    const auto calls = root.commandRunner->Calls();
    EXPECT_EQ(calls, std::vector<std::string>{line});
    for (const auto& entry : fs::directory_iterator(root.Root()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("DelvarEnvTemp")) << entry.path();
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(),
                                            "Environment variable HOME was not get on session 501. ExitCode: 0")
                  .size(),
              1u);
}

TEST_F(PackageCopyPerformerTest, TheFactoryMakesItForActionTypeTwo) {
    auto package = Package("/Users/Shared/Tools");
    const auto performer = PerformerFactory().GetPerformer(package, {}, 1);
    ASSERT_NE(dynamic_cast<PackageCopyPerformer*>(performer.get()), nullptr);
}

}  // namespace
