#include "CORE/ActionSystem/DataSource.h"
#include "Tests/Delvar/DelvarCycleTesting.h"

namespace {

using namespace Korvel::Common;
using namespace Korvel::Delvar;
using Korvel::Testing::CycleModule;
using Korvel::Testing::DelvarCommunication;
using Korvel::Testing::Messages;
using testing::_;
namespace fs = std::filesystem;

constexpr const char* NO_STATE = R"({"cancelations":null,"executions":null})";

class DelvarProjectCycleTest : public Korvel::Testing::DelvarCycleFixture {
protected:
    // The one-shot requests queued so far: code, delay and "ExecutionId" when set.
    std::vector<std::string> OneShots() {
        std::lock_guard lock(mutex);
        std::vector<std::string> shots;
        for (auto action : queued) {
            auto& parameters = action.GetParameters();
            if (!parameters.Exist(ActionPerformerBase::PARAMETER_ACTION_CODE)) continue;
            std::string shot =
                std::to_string(parameters.Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE)) + "+" +
                std::to_string(parameters.Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY));
            if (parameters.Exist("ExecutionId")) shot += " id " + parameters.Get<wxString>("ExecutionId").utf8_string();
            shots.push_back(shot);
        }
        return shots;
    }
    // An execution as the server sends it, due now, with two ".sh" packages.
    std::string ServerExecution(std::int64_t id, std::int64_t dueIn = 0) const {
        const auto due =
            std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count() + dueIn;
        return R"({"id": )" + std::to_string(id) + R"(, "projectId": 9, "projectType": 1, "retryInterval": 7,
                   "download": {"schedule": )" +
               std::to_string(due) + R"(}, "installation": {"schedule": )" + std::to_string(due) +
               R"(}, "credentials": [],
                   "packages": [{"id": 57, "order": 1, "name": "a.sh", "executable": true, "packageType": 6},
                                {"id": 58, "order": 2, "name": "b.sh", "executable": true, "packageType": 6}]})";
    }
    void AnswerScript(std::int64_t executionId, const std::string& name) {
        root.commandRunner->Answer("sh -C " + (Project::GetExecutionDirectory(executionId) / name).string(), "", 0);
    }
    std::vector<std::string> LogLevels(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }
    struct ServedFile {
        std::string name;
        std::string content;
        bool withDigest = true;
    };
    // One download attempt per file, in order: its record, classification 2 and its bytes.
    void ServeFiles(const std::vector<ServedFile>& files) {
        std::vector<std::optional<FileInformationResponseInfo>> records;
        std::vector<RemoteFileStatus> classifications;
        std::vector<DelvarCommunication::PackageDownload> downloads;
        for (const auto& file : files) {
            records.push_back(Record(file.content, file.withDigest, file.name));
            classifications.push_back(RemoteFileStatus::NewVersionOnServer);
            DelvarCommunication::PackageDownload download;
            download.name = file.name;
            download.content = file.content;
            downloads.push_back(download);
        }
        communication->ScriptFileInformation(records);
        communication->ScriptFileClassification(classifications);
        communication->ScriptPackageDownloads(downloads);
    }
    void ServeBoth() { ServeFiles({{"a.sh", "echo a\n", true}, {"b.sh", "echo b\n", false}}); }
    // 8000 for the execution: it leaves the map with every row of it.
    void ExpectDropped(CycleModule& module, std::int64_t id) {
        const auto text = std::to_string(id);
        Run(module, 8000, Execution(text));
        Drain(module);
        EXPECT_EQ(Messages(root, "Execution " + text + " cancelled successfully").size(), 1u);
        EXPECT_EQ(RowsOf(id), "0000");
    }
    std::string RowsOf(std::int64_t id) {
        const auto text = std::to_string(id);
        return Sql("SELECT (SELECT count(*) FROM DELVAR_EXECUTION WHERE id=" + text +
                   ") || (SELECT count(*) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId=" + text +
                   ") || (SELECT count(*) FROM DELVAR_CREDENTIAL WHERE ExecutionId=" + text +
                   ") || (SELECT count(*) FROM DELVAR_PACKAGE_HASH WHERE ExecutionId=" + text + ");");
    }
};

TEST_F(DelvarProjectCycleTest, TheExchangeNamesThePendingExecutionsAndFailsQuietly) {
    ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return(""));
    DataSource store(factory.database);
    for (const auto& [id, status] : std::vector<std::pair<std::int64_t, std::int32_t>>{{41, 1}, {42, 2}, {43, 3}}) {
        ExecutionInfo stored;
        stored.id = id;
        stored.projectId = id + 100;
        stored.status = status;
        store.SaveExecution(stored);
    }
    communication->Script({{true, std::string(NO_STATE)}});
    auto module = Module();
    Run(*module, 8001);
    Drain(*module);
    const auto sent = communication->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].actionCode, 8000u);
    EXPECT_EQ(sent[0].applicationCode, 8u);
    EXPECT_EQ(sent[0].guid, std::optional<std::string>(""));
    const std::string message(sent[0].message.utf8_str());
    EXPECT_EQ(Korvel::Testing::Jq(root.Root(), message, "[.cancelations[] | [.id, .projectId]]"),
              R"([["41","141"],["42","142"]])");
    EXPECT_EQ(Korvel::Testing::Jq(root.Root(), message, ".executions"), "null");
    EXPECT_EQ(Messages(root, "There aren't projects to cancel.").size(), 1u);
    EXPECT_EQ(Messages(root, "There aren't any executions to save").size(), 1u);
    EXPECT_TRUE(OneShots().empty());

    Run(*module, 8001);  // the script is used up: the send fails
    Drain(*module);
    EXPECT_EQ(Messages(root, "No comunication with node").size(), 1u);
    EXPECT_EQ(communication->Sent().size(), 2u);

    // A reply that is not JSON ends the job with the queue's error line; the next job runs.
    communication->Script({{true, std::string("not json")}, {true, std::string(NO_STATE)}});
    Run(*module, 8001);
    Drain(*module);
    Run(*module, 8001);
    Drain(*module);
    EXPECT_EQ(Messages(root, "There aren't any executions to save").size(), 2u);
}

TEST_F(DelvarProjectCycleTest, OneExecutionIsDownloadedRunReportedAndForgotten) {
    communication->Script({{true, Reply("[" + ServerExecution(31) + "]")}, {true, std::string(NO_STATE)}});
    auto module = Module();
    Run(*module, 32012);
    Drain(*module);
    ASSERT_EQ(Messages(root, "1 projects downloaded").size(), 1u);
    // Two planning jobs were queued (after the store was read, after the reply): each plans every project.
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"8001+15", "8507+0", "8507+0"}));

    ServeBoth();
    Run(*module, 8507);
    Drain(*module);
    EXPECT_EQ(communication->Downloads().size(), 2u);
    EXPECT_EQ(OneShots().back(), "8508+0 id 31");

    for (const auto* name : {"a.sh", "b.sh"})
        root.commandRunner->Answer("sh -C " + (ExecutionFolder() / name).string(), "", 0);
    // Stored schedules of this execution and of another one.
    Korvel::CORE::DataSource schedules(factory.database);
    for (const auto& [scheduleId, executionId] :
         std::vector<std::pair<std::uint32_t, std::string>>{{900, "31"}, {901, "32"}}) {
        Schedule schedule(Execution(executionId));
        schedule.SetActionId(scheduleId);
        schedule.SetActionCode(8508);
        ASSERT_TRUE(schedules.SaveSchedule(schedule));
    }
    Run(*module, 8508, Execution("31"));
    Drain(*module);
    const std::vector<std::string> cycle = {"2", "4", "5", "6"};
    EXPECT_EQ(StatusesByPackage(), (std::map<std::string, std::vector<std::string>>{{"57", cycle}, {"58", cycle}}));
    EXPECT_EQ(RowsOf(31), "0000");
    EXPECT_EQ(Sql("SELECT id FROM ACTION_SYSTEM_SCHEDULES;"), "901");
    EXPECT_EQ(Sql("SELECT DISTINCT string_value FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS;"), "32");
    EXPECT_EQ(Sql("SELECT DaysToKeep FROM DELVAR_CLEANUP WHERE id=31;"), "0");
    EXPECT_EQ(OneShots().back(), "8509+0");
    EXPECT_EQ(Messages(root, "Package executed successfully, triggering incremental inventory").size(), 1u);
    std::lock_guard lock(mutex);
    const auto broadcast = std::find_if(queued.begin(), queued.end(),
                                        [](const ModuleAction& action) { return action.GetActionCode() == 32010; });
    ASSERT_NE(broadcast, queued.end());
    EXPECT_EQ(broadcast->GetParameters().Get<std::uint32_t>("BroadCastActionCode"), 32023u);
    EXPECT_EQ(Messages(root, "Package b.sh not verified by digest: the server sent none").size(), 1u);
    EXPECT_EQ(Messages(root, "Package a.sh not verified by digest").size(), 0u);
}

// The state an older version left: the execution downloaded, its copies (and their stored paths)
// in "Executions" below the temporary folder. After the update the copies still run, and the old
// folder goes.
TEST_F(DelvarProjectCycleTest, CopiesTheFormerLayoutHoldsRunAfterTheUpdateAndTheirFolderGoes) {
    communication->Script({{true, Reply("[" + ServerExecution(31) + "]")}, {true, std::string(NO_STATE)}});
    {
        auto module = Module();
        Run(*module, 32012);
        Drain(*module);
        ServeBoth();
        Run(*module, 8507);
        Drain(*module);
    }
    const fs::path former = root.ServiceDir("temp") / "Executions" / "31";
    fs::create_directories(former);
    DataSource store(factory.database);
    const auto packages = store.GetPackagesByExecution(31);
    ASSERT_EQ(packages.size(), 2u);
    for (auto package : packages) {
        ASSERT_EQ(package.status, PackageInfo::COPIED);
        const fs::path copy(package.path);
        fs::rename(copy, former / copy.filename());
        fs::permissions(former / copy.filename(), fs::perms(0755));  // as that version's run left it
        package.path = (former / copy.filename()).string();
        store.SavePackage(package);
    }
    fs::remove_all(ExecutionFolder());

    auto module = Module();
    Run(*module, 32012);
    Drain(*module);
    AnswerScript(31, "a.sh");
    AnswerScript(31, "b.sh");
    Run(*module, 8508, Execution("31"));
    Drain(*module);
    const std::vector<std::string> cycle = {"2", "4", "5", "6"};
    EXPECT_EQ(StatusesByPackage(), (std::map<std::string, std::vector<std::string>>{{"57", cycle}, {"58", cycle}}))
        << Korvel::Testing::LogText(root);
    EXPECT_FALSE(fs::exists(former));
    EXPECT_TRUE(Messages(root, "verification failed").empty());
    for (const auto* name : {"a.sh", "b.sh"})
        EXPECT_EQ(fs::symlink_status(ExecutionFolder() / name).permissions(), fs::perms::owner_all) << name;
}

TEST_F(DelvarProjectCycleTest, PlanningFollowsTheLastPackageStatus) {
    struct Case {
        std::string name;
        std::int32_t status;
        std::int64_t dueIn;
        std::string expected;  // the one-shot planned, or the schedule added as "schedule <code> +<s>"
    };
    const std::vector<Case> cases = {
        {"downloaded", PackageInfo::COPIED, 30, "8508+30 id 51"},
        {"initial", PackageInfo::INITIAL, 0, "8507+0"},
        {"downloading", PackageInfo::DOWNLOADING, 40, "8507+40"},
        {"download error", PackageInfo::DOWNLOAD_ERROR, 0, "schedule 8507 +420"},
        {"due in two hours", PackageInfo::INITIAL, 7200, "schedule 8507 +7200"},
        {"cancelled", PackageInfo::CANCELLED, 0, "8000+60 id 51"},
        {"given up", PackageInfo::DOWNLOAD_GIVEN_UP, 0, ""},
    };
    auto module = Module();
    Run(*module, 32012);
    Drain(*module);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            queued.clear();
            added.clear();
        }
        auto text = ServerExecution(51, c.dueIn);
        auto execution = ExecutionInfo(Korvel::Testing::Json(text));
        execution.status = ExecutionInfo::DOWNLOADING;
        for (auto& package : execution.packages) package.status = c.status;
        execution.packages.pop_back();
        DataSource(factory.database).SaveExecution(execution);
        for (auto package : execution.packages) {
            package.executionId = 51;
            DataSource(factory.database).SavePackage(package);
        }
        Run(*module, 32012);  // rebuilds the map from the store and plans
        Drain(*module);
        std::vector<std::string> planned;
        for (const auto& shot : OneShots())
            if (shot.rfind("8001", 0) != 0) planned.push_back(shot);
        {
            std::lock_guard lock(mutex);
            for (const auto& schedule : added) {
                if (schedule.GetActionCode() == 8001 || schedule.GetPeriodSeconds() != 0) continue;
                const auto delay = std::chrono::duration_cast<std::chrono::seconds>(
                    schedule.GetNextExecution() -
                    std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()));
                planned.push_back("schedule " + std::to_string(schedule.GetActionCode()) + " +" +
                                  std::to_string(delay.count()));
            }
        }
        EXPECT_EQ(planned, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected});
        Sql("DELETE FROM DELVAR_EXECUTION; DELETE FROM DELVAR_EXECUTION_PACKAGE;");
        Run(*module, 8000, Execution("51"));
        Drain(*module);
    }
    EXPECT_EQ(Messages(root, "The project 51 has a package with max download attempts reached").size(), 1u);
}

TEST_F(DelvarProjectCycleTest, HandlersCheckTheirExecutionIdAndAnEarlyDownloadAsksAgain) {
    auto module = Module();
    Run(*module, 32012);
    Drain(*module);
    Run(*module, 8508);
    Run(*module, 8000);
    Drain(*module);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Missing execution id")[0].level, "WRN");
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Missing execution id")[1].level, "ERR");
    Run(*module, 8508, Execution("77"));
    Run(*module, 8000, Execution("77"));
    Drain(*module);
    EXPECT_EQ(Messages(root, "No project with id 77 to be executed").size(), 1u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Execution 77 not found")[0].level, "WRN");
    for (const auto* bad : {"12a", ""}) {
        for (const unsigned int code : {8000u, 8508u}) {
            const auto action = module->GetAction(code, Execution(bad));
            EXPECT_ANY_THROW(action.GetFunction()()) << code << " '" << bad << "'";
        }
    }

    // Not yet due: the download job finds it early and asks again a minute later.
    communication->Script({{true, Reply("[" + ServerExecution(61, 7200) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    {
        std::lock_guard lock(mutex);
        queued.clear();
    }
    Run(*module, 8507);
    Drain(*module);
    EXPECT_EQ(Messages(root, "The download time doesn't match schedulling again, project: 61").size(), 1u);
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"8507+60"}));
    EXPECT_TRUE(communication->Downloads().empty());

    // The server cancels it: its packages report 9, and 8000 follows a minute later.
    communication->Script({{true, Reply("null", R"([{"id": 61, "projectId": 9}])")}});
    Run(*module, 8001);
    Drain(*module);
    EXPECT_EQ(StatusesByPackage(), (std::map<std::string, std::vector<std::string>>{{"57", {"9"}}, {"58", {"9"}}}));
    Run(*module, 8507);
    Drain(*module);
    EXPECT_EQ(OneShots().back(), "8000+60 id 61");
    ExpectDropped(*module, 61);
}

TEST_F(DelvarProjectCycleTest, AHeldExchangeRefusesASecondOneAndARepeatedExecutionReplacesItsProject) {
    auto module = Module();
    Run(*module, 32012);
    Drain(*module);
    auto release = std::make_shared<std::promise<void>>();
    auto held = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    communication->OnProcessMessage([held, released] {
        held->set_value();
        released.wait();
    });
    auto first = ServerExecution(71);
    communication->Script({{true, Reply("[" + first + "]")}, {true, Reply("[" + ServerExecution(71, 7200) + "]")}});
    Run(*module, 8001);
    held->get_future().wait();
    Run(*module, 8001);
    const auto refused = Korvel::Testing::FindLogLines(root.LogFile(), "Already running");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "INF");
    communication->OnProcessMessage(nullptr);
    release->set_value();
    Drain(*module);
    Run(*module, 8001);  // accepted once the first is done: the same id arrives due later
    Drain(*module);
    EXPECT_EQ(communication->Sent().size(), 3u);  // the one of the initialisation, the held one, the last
    const auto later =
        std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count() + 7200;
    EXPECT_EQ(Sql("SELECT DownloadTime FROM DELVAR_EXECUTION WHERE id=71;"), std::to_string(later));
    {
        std::lock_guard lock(mutex);
        queued.clear();
    }
    Run(*module, 8507);  // the project now in the map is the one due in two hours
    Drain(*module);
    EXPECT_EQ(Messages(root, "The download time doesn't match schedulling again, project: 71").size(), 1u);
    EXPECT_TRUE(communication->Downloads().empty());
}

TEST_F(DelvarProjectCycleTest, TheDownloadResultIsTrueOnlyForElevenAndAFailingJobAsksAgain) {
    auto module = Module();
    for (std::int32_t status = 1; status <= 12; ++status) {
        SCOPED_TRACE(status);
        const auto errors = Messages(root, "Error in download status").size();
        std::promise<bool> result;
        module->PostJob(
            [&] { result.set_value(module->ProcessDownloadResult(static_cast<PackageInfo::Status>(status))); });
        EXPECT_EQ(result.get_future().get(), status == 11);
        const bool quiet = status == 11 || status == 3 || status == 9 || status == 12;
        EXPECT_EQ(Messages(root, "Error in download status").size(), errors + (quiet ? 0 : 1));
    }

    // An exception inside the download job is logged and the job asked for again a minute later.
    Run(*module, 32012);
    communication->Script({{true, Reply("[" + ServerExecution(81) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    {
        std::lock_guard lock(mutex);
        queued.clear();
    }
    ON_CALL(*identification, GetGuid()).WillByDefault(testing::Throw(std::runtime_error("identification failed")));
    Run(*module, 8507);
    Drain(*module);
    const auto failed = Korvel::Testing::FindLogLines(root.LogFile(), "identification failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, "ERR");
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"8507+60"}));
}

// A cancellation outlives the rebuild of the map that the next download makes: the cancelled
// execution is reported 9 once, never run, and its rows go with its 8000 only.
TEST_F(DelvarProjectCycleTest, ACancelledExecutionIsNeverRunAndKeepsItsRowsUntilItIsDropped) {
    auto module = StartedModule();
    communication->Script({{true, Reply("[" + ServerExecution(61) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    ServeBoth();
    Run(*module, 8507);
    Drain(*module);
    ASSERT_EQ(RowsOf(61), "1202");

    communication->Script({{true, Reply("null", R"([{"id": 61, "projectId": 9}])")}});
    Run(*module, 8001);
    Drain(*module);

    const std::string package59 = R"([{"id": 59, "order": 1, "name": "c.sh", "executable": true, "packageType": 6}])";
    communication->Script({{true, Reply("[" + ServerExecutionWith(62, package59) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    Serve("echo c\n", true, "c.sh");
    Run(*module, 8507);  // downloads 62 and rebuilds the map from the store
    Drain(*module);
    // The server names 61 again: it is not cancelled (nor reported) a second time.
    communication->Script({{true, Reply("null", R"([{"id": 61, "projectId": 9}])")}});
    Run(*module, 8001);
    Drain(*module);

    for (const auto* name : {"a.sh", "b.sh"}) AnswerScript(61, name);
    AnswerScript(62, "c.sh");
    Run(*module, 8508, Execution("61"));
    Run(*module, 8508, Execution("62"));
    Drain(*module);
    EXPECT_EQ(Messages(root, "Execution 61 was cancelled, it is not executed").size(), 1u);
    EXPECT_EQ(StatusesByPackage(),
              (std::map<std::string, std::vector<std::string>>{
                  {"57", {"2", "4", "9"}}, {"58", {"2", "4", "9"}}, {"59", {"2", "4", "5", "6"}}}));
    EXPECT_EQ(RowsOf(61), "1202");
    EXPECT_EQ(RowsOf(62), "0000");

    ExpectDropped(*module, 61);
}

// One project whose planning throws plans nothing, and the projects after it are still planned.
TEST_F(DelvarProjectCycleTest, AnOutOfRangeRetryIntervalStopsNoPlanning) {
    auto module = StartedModule();
    DataSource store(factory.database);
    const std::vector<std::tuple<std::int64_t, std::string, std::int32_t>> stored = {
        {51, R"("retryInterval": 40000)", PackageInfo::DOWNLOAD_ERROR},
        {52, R"("retryInterval": 7)", PackageInfo::COPIED},
    };
    for (const auto& [id, interval, status] : stored) {
        auto text = ServerExecution(id);
        text.replace(text.find(R"("retryInterval": 7)"), std::string(R"("retryInterval": 7)").size(), interval);
        auto execution = ExecutionInfo(Korvel::Testing::Json(text));
        execution.status = ExecutionInfo::DOWNLOADING;
        execution.packages.pop_back();
        store.SaveExecution(execution);
        for (auto package : execution.packages) {
            package.id = id;
            package.executionId = id;
            package.status = status;
            store.SavePackage(package);
        }
    }
    {
        std::lock_guard lock(mutex);
        queued.clear();
        added.clear();
    }
    Run(*module, 32012);  // rebuilds the map from the store and plans
    Drain(*module);
    const auto shots = OneShots();
    EXPECT_NE(std::find(shots.begin(), shots.end(), "8508+0 id 52"), shots.end()) << testing::PrintToString(shots);
    std::lock_guard lock(mutex);
    const auto retry = std::find_if(added.begin(), added.end(), [](const Schedule& schedule) {
        return schedule.GetActionCode() == 8507 && schedule.GetPeriodSeconds() == 0;
    });
    ASSERT_NE(retry, added.end());
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(
            retry->GetNextExecution() - std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()))
            .count(),
        300);
}

// A package with no file (type 4) in an ordinary project is not run and does not end the walk.
TEST_F(DelvarProjectCycleTest, APackageWithoutAFileIsNotExecutedAndTheNextOneRuns) {
    auto module = StartedModule();
    const std::string packages = R"([
        {"id": 71, "order": 1, "name": "kb.bat", "executable": true, "packageType": 4},
        {"id": 72, "order": 2, "name": "p72.sh", "executable": true, "packageType": 6}])";
    communication->Script({{true, Reply("[" + ServerExecutionWith(71, packages) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    Serve("echo 72\n", true, "p72.sh");
    Run(*module, 8507);
    Drain(*module);
    AnswerScript(71, "p72.sh");
    Run(*module, 8508, Execution("71"));
    Drain(*module);
    const auto statuses = StatusesByPackage();
    ASSERT_EQ(statuses.count("71"), 1u);
    EXPECT_EQ(statuses.at("71").back(), "10");
    EXPECT_EQ(statuses.at("72"), (std::vector<std::string>{"2", "4", "5", "6"}));
    EXPECT_EQ(Messages(root, "Package kb.bat verification failed").size(), 0u);
}

// Where the system cannot list the logged-in users, a destination with a token fails at once: the
// work queue is not held, and the execution behind it runs.
TEST_F(DelvarProjectCycleTest, ACopyToAUserFolderFailsAtOnceAndTheNextExecutionRuns) {
    auto module = StartedModule();
    const std::string copy = R"([{"id": 81, "order": 1, "name": "tool.bin", "executable": true, "packageType": 6,
                                   "packageActionType": 2, "destinationPath": "%HOME%/Tools"}])";
    const std::string script = R"([{"id": 82, "order": 1, "name": "p82.sh", "executable": true, "packageType": 6}])";
    communication->Script(
        {{true, Reply("[" + ServerExecutionWith(81, copy) + "," + ServerExecutionWith(82, script) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    ServeFiles({{"tool.bin", "tool\n"}, {"p82.sh", "echo 82\n"}});
    Run(*module, 8507);
    Drain(*module);
    AnswerScript(82, "p82.sh");
    const auto begin = std::chrono::steady_clock::now();
    Run(*module, 8508, Execution("81"));
    Run(*module, 8508, Execution("82"));
    Drain(*module);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    EXPECT_TRUE(root.sleeper->Sleeps().empty()) << "the queue waited for users";
    const auto statuses = StatusesByPackage();
    EXPECT_EQ(statuses.at("81"), (std::vector<std::string>{"2", "4", "5", "7"}));
    EXPECT_EQ(statuses.at("82"), (std::vector<std::string>{"2", "4", "5", "6"}));
    bool notConnected = false;
    for (const auto& report : Reports())
        if (report.get<std::string>("id") == "81" && report.get<std::string>("status") == "7")
            notConnected = report.get<std::string>("errorMessage")
                               .find("there are not active users in order to resolve wildcard") != std::string::npos;
    EXPECT_TRUE(notConnected);
    EXPECT_EQ(LogLevels("this system cannot list the logged-in users"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(Messages(root, "Waiting for active users").size(), 0u);
}

}  // namespace

// The server cancels a downloaded execution and brings nothing new. The cancellation is stored at
// once: the next exchange no longer names it as held, and a start after a stop that ran no
// destructor (kill -9) runs none of its packages, reports nothing more and drops it.
TEST_F(DelvarProjectCycleTest, ACancelOnlyExchangeIsStoredAndNothingRunsAfterAKill) {
    auto first = StartedModule();
    communication->Script({{true, Reply("[" + ServerExecution(61) + "]")}});
    Run(*first, 8001);
    Drain(*first);
    ServeBoth();
    Run(*first, 8507);
    Drain(*first);
    ASSERT_EQ(Sql("SELECT group_concat(PackageStatus) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId=61;"), "11,11");
    {
        std::lock_guard lock(mutex);
        queued.clear();
    }

    communication->Script({{true, Reply("null", R"([{"id": 61, "projectId": 9}])")}, {true, std::string(NO_STATE)}});
    Run(*first, 8001);
    Drain(*first);
    const std::map<std::string, std::vector<std::string>> cancelled = {{"57", {"2", "4", "9"}},
                                                                       {"58", {"2", "4", "9"}}};
    EXPECT_EQ(StatusesByPackage(), cancelled);
    EXPECT_EQ(Sql("SELECT Status FROM DELVAR_EXECUTION WHERE id=61;"), "6");
    EXPECT_EQ(Sql("SELECT group_concat(PackageStatus) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId=61;"), "9,9");
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"8000+60 id 61"}));
    Run(*first, 8001);
    Drain(*first);
    const auto sent = communication->Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Korvel::Testing::Jq(root.Root(), std::string(sent.back().message.utf8_str()), ".cancelations"), "null");

    // The stop: the first module is left as it is, its projects are never destroyed, its 8000 never
    // comes. A new module starts on the same store and is asked to run the execution.
    {
        std::lock_guard lock(mutex);
        queued.clear();
    }
    for (const auto* name : {"a.sh", "b.sh"}) AnswerScript(61, name);
    communication->Script({{true, std::string(NO_STATE)}});
    auto second = StartedModule();
    Run(*second, 8508, Execution("61"));
    Drain(*second);
    EXPECT_EQ(StatusesByPackage(), cancelled);
    for (const auto& call : root.commandRunner->Calls()) EXPECT_EQ(call.find(".sh"), std::string::npos) << call;
    EXPECT_EQ(Messages(root, "Execution 61 was cancelled, it is not executed").size(), 1u);
    std::vector<std::string> drops;
    for (const auto& shot : OneShots())
        if (shot.rfind("8000", 0) == 0) drops.push_back(shot);
    EXPECT_EQ(drops, (std::vector<std::string>{"8000+60 id 61"}));
    ExpectDropped(*second, 61);
    communication->Script({{true, std::string(NO_STATE)}});
    auto third = StartedModule();
    Run(*third, 8508, Execution("61"));
    Drain(*third);
    EXPECT_EQ(StatusesByPackage(), cancelled);
    EXPECT_EQ(Messages(root, "No project with id 61 to be executed").size(), 1u);
}

// A cancellation stored by a module that stopped before its reports went out: the next start
// sends the 9 of each package once, whatever the number of starts before the drop, and drops it.
// A cancelled row without packages (left by an earlier version) is dropped the same way.
TEST_F(DelvarProjectCycleTest, AStoredCancellationIsReportedOnceAndDroppedAfterAStart) {
    auto execution = ExecutionInfo(Korvel::Testing::Json(ServerExecution(61)));
    execution.status = ExecutionInfo::CANCELLED;
    DataSource store(factory.database);
    store.SaveExecution(execution);
    for (auto package : execution.packages) {
        package.executionId = 61;
        package.status = package.id == 57 ? PackageInfo::CANCELLED : PackageInfo::COPIED;
        store.SavePackage(package);
    }
    ExecutionInfo bare;
    bare.id = 63;
    bare.projectId = 9;
    bare.status = ExecutionInfo::CANCELLED;
    store.SaveExecution(bare);

    std::vector<std::unique_ptr<CycleModule>> starts;
    for (int start = 0; start < 2; ++start) {
        communication->Script({{true, std::string(NO_STATE)}});
        starts.push_back(StartedModule());
        Run(*starts.back(), 8508, Execution("61"));
        Drain(*starts.back());
    }
    EXPECT_EQ(StatusesByPackage(), (std::map<std::string, std::vector<std::string>>{{"58", {"9"}}}));
    EXPECT_EQ(Sql("SELECT group_concat(PackageStatus) FROM DELVAR_EXECUTION_PACKAGE WHERE ExecutionId=61;"), "9,9");
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"8001+15", "8000+60 id 61", "8000+60 id 63", "8001+15",
                                                    "8000+60 id 61", "8000+60 id 63"}));
    EXPECT_TRUE(root.commandRunner->Calls().empty());
    ExpectDropped(*starts.back(), 61);
    ExpectDropped(*starts.back(), 63);
}

// However many passes see a cancelled execution (plannings after new executions, download jobs,
// a reload of the store), its 8000 is planned once; after that 8000 a new cancellation of another
// execution plans its own.
TEST_F(DelvarProjectCycleTest, ACancelSeenByManyPassesPlansOneDrop) {
    auto module = StartedModule();
    communication->Script({{true, Reply("[" + ServerExecution(61) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    communication->Script({{true, Reply("null", R"([{"id": 61, "projectId": 9}])")}});
    Run(*module, 8001);
    Drain(*module);
    const std::string package59 = R"([{"id": 59, "order": 1, "name": "c.sh", "executable": true, "packageType": 6}])";
    for (const std::int64_t id : {62, 64, 66}) {
        communication->Script({{true, Reply("[" + ServerExecutionWith(id, package59) + "]")}});
        Run(*module, 8001);
        Drain(*module);
        Run(*module, 8507);
        Drain(*module);
    }
    Run(*module, 32012);
    Drain(*module);
    const auto drops = [this](const std::string& id) {
        std::size_t count = 0;
        for (const auto& shot : OneShots()) count += shot == "8000+60 id " + id ? 1 : 0;
        return count;
    };
    EXPECT_EQ(drops("61"), 1u);
    EXPECT_GE(Messages(root, "Cancelling project: 61").size(), 3u);
    ExpectDropped(*module, 61);
    communication->Script({{true, Reply("null", R"([{"id": 62, "projectId": 9}])")}});
    Run(*module, 8001);
    Drain(*module);
    Run(*module, 8507);
    Drain(*module);
    EXPECT_EQ(drops("62"), 1u);
}
