// The software-delivery module's daily clean-ups of execution folders, downloads and backups
// (real folders below the test root, ages against the fake clock, the store on a real SQLite file)
// and its restart question to the logged-in users over (fake) IPC.
#include "Base/Common/Security/Base64.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/DelvarModule.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Delvar/QueueModule.h"
#include "Tests/Support/MockDataBase.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <boost/filesystem/operations.hpp>

#include <future>
#include <thread>

namespace {

using namespace Korvel::Common;
using namespace Korvel::Delvar;
using Korvel::Testing::Messages;
using Korvel::Testing::QueueModule;
using std::chrono::hours;
using std::chrono::seconds;
namespace fs = std::filesystem;

IPCSessionData Session(const std::string& user) {
    IPCSessionData session;
    session.userName = user;
    return session;
}

class DelvarCleanupTest : public Korvel::Testing::TabuloFixture {
protected:
    DelvarCleanupTest() : module(std::make_unique<QueueModule>(Dependencies(SERVICE_MODE))) {}

    void Run(unsigned int code, const ActionParameters& parameters = {}) {
        const auto action = module->GetAction(code, parameters);
        ASSERT_TRUE(action.GetFunction()) << code;
        EXPECT_FALSE(action.GetFunction()().GetMessage()) << code;
    }
    // Runs a clean-up and waits until the work queue has finished it.
    void RunJob(unsigned int code) {
        Run(code);
        auto done = std::make_shared<std::promise<void>>();  // a later job on the same queue
        module->PostJob([done] { done->set_value(); });
        ASSERT_EQ(done->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    fs::path Temp() const { return root.ServiceDir("temp"); }
    fs::path Executions() const { return root.ServiceBase() / "delivery" / "Executions"; }
    fs::path Downloads() const { return Temp() / "Downloads" / "Package"; }
    // Sets the last modification of the path (not of a link's target) to `age` before the fake clock.
    void Age(const fs::path& path, hours age) const {
        boost::filesystem::last_write_time(path.string(),
                                           std::chrono::system_clock::to_time_t(root.clock->Now() - age));
    }
    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }
    std::vector<std::string> Warnings(const std::string& needle) const {
        std::vector<std::string> found;
        for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), needle))
            if (line.level == "WRN") found.push_back(line.message.substr(0, line.message.rfind(" in ")));
        return found;
    }
    std::string CleanupIds() const { return Sql("SELECT id FROM DELVAR_CLEANUP ORDER BY id;"); }

    std::unique_ptr<QueueModule> module;
};

TEST_F(DelvarCleanupTest, ADueExecutionFolderGoesWithItsRowAndTheDownloadsOfTheSameSize) {
    const fs::path due = Executions() / "1";
    const fs::path outside = root.Root() / "outside";
    fs::create_directories(due / "sub");
    fs::create_directories(Downloads());
    fs::create_directories(outside);
    for (const auto& [name, text] : {std::pair{"same.pkg", "12345"}, {"other.pkg", "12345"}, {"only.pkg", "1"}})
        Korvel::Testing::WriteFile(due / name, text);
    Korvel::Testing::WriteFile(Downloads() / "same.pkg", "abcde");
    Korvel::Testing::WriteFile(Downloads() / "other.pkg", "1234567");
    Korvel::Testing::WriteFile(Downloads() / "unrelated.pkg", "12345");
    Korvel::Testing::WriteFile(outside / "keep.txt", "kept");
    fs::create_directory_symlink(outside, due / "link");
    const fs::path young = Executions() / "2";
    fs::create_directories(young);

    DataSource store(factory.database);
    store.SaveCleanup({1, root.clock->Now() - hours(24 * 15), due, 15});
    store.SaveCleanup({2, root.clock->Now() - hours(24 * 15) + seconds(1), young, 15});
    RunJob(DelvarModule::DELETE_EXECUTION_FILES_ACTION);

    EXPECT_FALSE(fs::exists(due));
    EXPECT_FALSE(fs::exists(Downloads() / "same.pkg"));
    EXPECT_TRUE(fs::exists(Downloads() / "other.pkg"));
    EXPECT_TRUE(fs::exists(Downloads() / "unrelated.pkg"));
    EXPECT_EQ(Korvel::Testing::ReadFile(outside / "keep.txt"), "kept") << "the link was followed";
    EXPECT_EQ(
        Warnings("is different to execution file size"),
        std::vector<std::string>{"Download file size 7 is different to execution file size 5. It wont be deleted"});
    EXPECT_TRUE(fs::exists(young));
    EXPECT_EQ(CleanupIds(), "2");
    EXPECT_EQ(Logged("Files deleted succesfully, deleting cleanup: 1 from DB"), 1u);
}

TEST_F(DelvarCleanupTest, AMissingFolderDropsItsRowAndWhatIsNoFolderStaysWithoutStoppingTheRun) {
    // 31: no package ever made its folder; 32: an ordinary folder behind it.
    DataSource store(factory.database);
    const auto old = root.clock->Now() - hours(24 * 30);
    fs::create_directories(Executions() / "32");
    Korvel::Testing::WriteFile(Executions() / "32" / "p.sh", "echo\n");
    store.SaveCleanup({31, old, Executions() / "31", 1});
    store.SaveCleanup({32, old, Executions() / "32", 1});
    RunJob(DelvarModule::DELETE_EXECUTION_FILES_ACTION);
    EXPECT_FALSE(fs::exists(Executions() / "32"));
    EXPECT_EQ(CleanupIds(), "");

    // A plain file and a link in a folder's place: left, never followed, their rows kept, and the
    // later row still served.
    const fs::path outside = root.Root() / "outside";
    fs::create_directories(outside);
    Korvel::Testing::WriteFile(outside / "keep.txt", "kept");
    Korvel::Testing::WriteFile(Executions() / "1", "a plain file");
    fs::create_directory_symlink(outside, Executions() / "2");
    fs::create_directories(Executions() / "3");
    store.SaveCleanup({1, old, Executions() / "1", 1});
    store.SaveCleanup({2, old, Executions() / "2", 1});
    store.SaveCleanup({3, old, Executions() / "3", 1});
    RunJob(DelvarModule::DELETE_EXECUTION_FILES_ACTION);
    EXPECT_TRUE(fs::exists(Executions() / "1"));
    EXPECT_TRUE(fs::is_symlink(Executions() / "2"));
    EXPECT_EQ(Korvel::Testing::ReadFile(outside / "keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(Executions() / "3"));
    EXPECT_EQ(CleanupIds(), "1\n2");
    std::vector<std::string> levels;
    for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), "Error deleting files from execution"))
        levels.push_back(line.level);
    EXPECT_EQ(levels, (std::vector<std::string>{"ERR", "ERR"}));
    EXPECT_EQ(Logged("Error on IOService"), 0u);
}

TEST_F(DelvarCleanupTest, OrphanFoldersGoAfterFifteenDaysUnlessTrackedOrActive) {
    DataSource store(factory.database);
    store.SaveCleanup({7, root.clock->Now(), Executions() / "7", 15});
    ExecutionInfo active;
    active.id = 8;
    active.status = ExecutionInfo::DOWNLOADING;
    store.SaveExecution(active);
    const fs::path outside = root.Root() / "outside";
    fs::create_directories(outside);
    const std::pair<const char*, hours> folders[] = {
        {" 42 ", hours(360)}, {"43", hours(359)}, {"44", hours(361)}, {"abc", hours(400)},
        {"7", hours(400)},    {"8", hours(400)},  {"-3", hours(400)},
    };
    for (const auto& [name, age] : folders) {
        fs::create_directories(Executions() / name / "inner");
        Age(Executions() / name, age);
    }
    Korvel::Testing::WriteFile(Executions() / "45", "a plain file");
    Age(Executions() / "45", hours(400));
    fs::create_directory_symlink(outside, Executions() / "46");
    Age(outside, hours(400));
    RunJob(DelvarModule::DELETE_OLD_EXECUTION_FILES_ACTION);

    for (const auto* gone : {" 42 ", "44", "-3"}) EXPECT_FALSE(fs::exists(Executions() / gone)) << gone;
    for (const auto* kept : {"43", "abc", "7", "8", "45", "46"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(Executions() / kept))) << kept;
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(Warnings("Skipping folder"),
              std::vector<std::string>{"Skipping folder '" + (Executions() / "abc").string() +
                                       "': invalid execution ID (InvalidFormat)"});
    EXPECT_EQ(Logged("already tracked in Cleanup, skipping"), 1u);
    EXPECT_EQ(Logged("belongs to an active execution, skipping"), 1u);
    EXPECT_EQ(Logged("is not old enough"), 1u);

    fs::remove_all(Executions());
    RunJob(DelvarModule::DELETE_OLD_EXECUTION_FILES_ACTION);
    EXPECT_EQ(Logged("Executions root directory does not exist"), 1u);
}

// An older version kept the execution folders in "Executions" below the temporary folder: they go
// by the same rules, and that folder goes once it is empty.
TEST_F(DelvarCleanupTest, FormerExecutionFoldersGoLikeOrphansAndThenTheirRoot) {
    DataSource store(factory.database);
    ExecutionInfo active;
    active.id = 8;
    active.status = ExecutionInfo::EXECUTING;
    store.SaveExecution(active);
    const fs::path former = Temp() / "Executions";
    const std::pair<const char*, hours> folders[] = {{"7", hours(400)}, {"8", hours(400)}, {"9", hours(10)}};
    for (const auto& [name, age] : folders) {
        fs::create_directories(former / name / "inner");
        Korvel::Testing::WriteFile(former / name / "p.sh", "echo\n");
        Age(former / name, age);
    }
    RunJob(DelvarModule::DELETE_OLD_EXECUTION_FILES_ACTION);
    EXPECT_FALSE(fs::exists(former / "7"));
    EXPECT_TRUE(fs::exists(former / "8"));
    EXPECT_TRUE(fs::exists(former / "9"));

    for (const auto* name : {"8", "9"}) Age(former / name, hours(400));
    store.DeleteExecution(8);
    RunJob(DelvarModule::DELETE_OLD_EXECUTION_FILES_ACTION);
    EXPECT_FALSE(fs::exists(former));
}

// A failed execution's copy is kept 15 days; an older version left such copies readable by every
// account. The orphan clean-up leaves them to the service alone, in the folders it keeps too.
TEST_F(DelvarCleanupTest, CopiesAnOlderVersionLeftOpenBecomeTheServicesAlone) {
    DataSource store(factory.database);
    store.SaveCleanup({7, root.clock->Now(), Executions() / "7", 15});
    fs::create_directories(Executions() / "7" / "mount-abc123");
    const auto copy = Executions() / "7" / "p.sh";
    const auto log = Executions() / "7" / "execution.log";
    Korvel::Testing::WriteFile(copy, "echo\n");
    Korvel::Testing::WriteFile(log, "done\n");
    fs::permissions(copy, fs::perms(0755));
    fs::permissions(log, fs::perms(0600));
    fs::permissions(Executions() / "7" / "mount-abc123", fs::perms(0755));
    RunJob(DelvarModule::DELETE_OLD_EXECUTION_FILES_ACTION);
    EXPECT_EQ(fs::symlink_status(copy).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::symlink_status(log).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::symlink_status(Executions() / "7" / "mount-abc123").permissions(), fs::perms(0755));
    EXPECT_EQ(Korvel::Testing::ReadFile(copy), "echo\n");
}

TEST_F(DelvarCleanupTest, BackupFilesGoFromOneHundredAndTwentyHours) {
    RunJob(DelvarModule::DELETE_BACKUP_FILES_ACTION);
    EXPECT_EQ(Logged("Backup directory does not exist"), 1u);

    const fs::path backups = Temp() / "BackupRegistrykey";
    fs::create_directories(backups);
    const fs::path outside = root.Root() / "outside.txt";
    Korvel::Testing::WriteFile(outside, "kept");
    const std::pair<const char*, hours> files[] = {
        {"exactly", hours(120)}, {"older", hours(500)}, {"younger", hours(119)}};
    for (const auto& [name, age] : files) {
        Korvel::Testing::WriteFile(backups / name, name);
        Age(backups / name, age);
    }
    Age(outside, hours(500));
    fs::create_symlink(outside, backups / "link");
    RunJob(DelvarModule::DELETE_BACKUP_FILES_ACTION);
    EXPECT_FALSE(fs::exists(backups / "exactly"));
    EXPECT_FALSE(fs::exists(backups / "older"));
    EXPECT_TRUE(fs::exists(backups / "younger"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(backups / "link")));
    EXPECT_EQ(Korvel::Testing::ReadFile(outside), "kept") << "only the link goes";
    EXPECT_EQ(Logged("deleted succesfully  from DB"), 3u);
}

TEST_F(DelvarCleanupTest, TheRestartQuestionGoesToEverySessionInOrder) {
    communication->SetUsers({{9, Session("b")}, {4, Session("a")}});
    Run(DelvarModule::SEND_MESSAGE_TO_REBOOT_ACTION);
    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, 4u);
    EXPECT_EQ(sent[1].second, 9u);
    for (const auto& [message, session] : sent) {
        EXPECT_EQ(message.productCode, 0);
        EXPECT_EQ(message.actionCode, 32026);
        EXPECT_EQ(message.paramName, "QuestionMessage");
        EXPECT_EQ(Base64Decode(message.paramValue),
                  R"({"label":"Se ha instalado una nueva actualizacion que requiere reiniciar el dispositivo. )"
                  R"(\nDesea reiniciar ahora?","actionCode":"8511","productCode":"8","paramName":"","paramValue":""})");
    }
    EXPECT_EQ(Logged("Sending IPC Message to sid 9, IPC result 1 size 2"), 1u);
    EXPECT_TRUE(AddedFor(8512).empty());

    // One of the two sessions failing is enough.
    communication->RefuseIpcTo(4);
    Run(DelvarModule::SEND_MESSAGE_TO_REBOOT_ACTION);
    EXPECT_TRUE(AddedFor(8512).empty());
    EXPECT_EQ(Logged("Unable to send reboot message to users"), 0u);
}

TEST_F(DelvarCleanupTest, WithoutSessionsTheQuestionComesAgainInAnHour) {
    Run(DelvarModule::SEND_MESSAGE_TO_REBOOT_ACTION);
    EXPECT_TRUE(communication->IpcSent().empty());
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Unable to get an user to send reboot message");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    const auto again = AddedFor(8512);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].GetNextExecution(), Now() + seconds(3600));
    EXPECT_EQ(again[0].GetPeriodSeconds(), 0);
    EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name='DELVAR_ACTIONCODE_8512';"), "1");
}

TEST_F(DelvarCleanupTest, AQuestionNoSessionReceivesIsSentFourTimesFiveMinutesApart) {
    communication->SetUsers({{4, Session("a")}});
    communication->SetIpcDelivered(false);
    for (int i = 0; i < 4; ++i) Run(DelvarModule::SEND_MESSAGE_TO_REBOOT_ACTION);
    EXPECT_EQ(communication->IpcSent().size(), 4u);
    const auto retries = AddedFor(8512);
    ASSERT_EQ(retries.size(), 3u);
    for (const auto& retry : retries) {
        EXPECT_EQ(retry.GetNextExecution(), Now() + seconds(300));
        EXPECT_EQ(retry.GetPeriodSeconds(), 0);
    }
    EXPECT_EQ(deleted, (std::vector<unsigned int>{1, 2})) << "each retry replaces the one before";
    EXPECT_EQ(Logged("Retrying in 5 minutes"), 3u);
    EXPECT_EQ(Logged("It was not possible to send message to user"), 1u);
    // The counter starts again.
    Run(DelvarModule::SEND_MESSAGE_TO_REBOOT_ACTION);
    EXPECT_EQ(AddedFor(8512).size(), 4u);
}

TEST_F(DelvarCleanupTest, OnlyANonZeroNumberAsksForTheRestart) {
    struct Case {
        const char* answer;
        bool restart;
    };
    const Case cases[] = {{"1", true},   {" 1", true}, {"2", true}, {"0", false},
                          {"no", false}, {"", false},  {"x", false}};
    for (const auto& c : cases) {
        const auto requests = Logged("The user responded that the system should be restarted");
        const auto refusals = Logged("Can not reboot system");
        const auto plans = AddedFor(8512).size();
        ActionParameters parameters;
        parameters.Set(DelvarModule::PARAMETER_QUESTION_RESPONSE, wxString(c.answer));
        Run(DelvarModule::REBOOT_MACHINE_ACTION, parameters);
        EXPECT_EQ(Logged("The user responded that the system should be restarted"), requests + c.restart) << c.answer;
        EXPECT_EQ(Logged("Can not reboot system"), refusals + c.restart) << c.answer;
        ASSERT_EQ(AddedFor(8512).size(), plans + !c.restart) << c.answer;
        if (!c.restart) {
            EXPECT_EQ(AddedFor(8512).back().GetNextExecution(), Now() + seconds(3600)) << c.answer;
        }
    }
    Run(DelvarModule::REBOOT_MACHINE_ACTION);
    EXPECT_EQ(Logged("No parameter PARAMETER_QUESTION_RESPONSE on message"), 1u);
}

}  // namespace
