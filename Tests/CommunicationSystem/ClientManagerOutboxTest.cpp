#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "CORE/CommunicationSystem/DataAccess/OutputQueue.h"
#include "CORE/Core/CoreFactory.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using Korvel::Common::IDataBase;
using Korvel::Common::ProcessMessageRequest;
using Korvel::Common::RemoteFileStatus;
using Korvel::CORE::OutputQueue;
using Korvel::CORE::OutputQueueData;
using Korvel::Testing::ClientManagerFixture;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ManagementServer;
using Korvel::Testing::ReadLogLines;
using Korvel::Testing::WriteFile;
using Json = nlohmann::json;

namespace outbox_test {

ProcessMessageRequest Message(std::uint32_t action, const std::string& text = "{}", std::uint32_t product = 3) {
    ProcessMessageRequest request;
    request.actionCode = action;
    request.applicationCode = product;
    request.message = WxStringFromStdString(text);
    return request;
}

// The real database with operations the test makes fail, as a full disk or a locked file would.
class FaultyDataBase : public IDataBase {
public:
    explicit FaultyDataBase(std::shared_ptr<IDataBase> real) : _real(std::move(real)) {}
    std::atomic<bool> failSet{false}, failDelete{false}, failGet{false};

    bool CreateTable(const TableDefinition& definition) override { return _real->CreateTable(definition); }
    bool CreateView(const std::string& name, const std::string& query) override {
        return _real->CreateView(name, query);
    }
    bool Delete(const std::string& table, const Condition& condition) override {
        return !failDelete && _real->Delete(table, condition);
    }
    std::unique_ptr<DbResponseTable> Get(const std::string& table, const Condition& condition, const Ordering& ordering,
                                         std::uint64_t limit) override {
        return failGet ? nullptr : _real->Get(table, condition, ordering, limit);
    }
    std::unique_ptr<DbResponseTable> Get(const std::string& table, const std::vector<DbCondition>& conditions,
                                         DbLogicalExpresion expression, const Ordering& ordering,
                                         std::uint64_t limit) override {
        return failGet ? nullptr : _real->Get(table, conditions, expression, ordering, limit);
    }
    bool Set(const std::string& table, const DbValueMap& values, const Condition& condition,
             std::uint64_t* rowId) override {
        return !failSet && _real->Set(table, values, condition, rowId);
    }
    bool Set(std::vector<TransactionItem>& items) override { return _real->Set(items); }
    std::unique_ptr<std::vector<std::uint64_t>> InsertOnly(std::vector<TransactionItem>& items) override {
        return _real->InsertOnly(items);
    }
    bool Delete(std::vector<TransactionItem>& items) override { return _real->Delete(items); }
    std::uint64_t Count(const std::string& table, const Condition& condition, const Ordering& ordering,
                        std::uint64_t limit) override {
        return _real->Count(table, condition, ordering, limit);
    }
    bool VerifyIfExistsTable(const std::string& name) override { return _real->VerifyIfExistsTable(name); }
    bool TruncateTable(const std::string& name) override { return _real->TruncateTable(name); }

private:
    std::shared_ptr<IDataBase> _real;
};

class OutputQueueTable : public ClientManagerFixture {};

TEST_F(OutputQueueTable, TheTableHasItsColumnsKeyAndConstraintName) {
    OutputQueueData data(database);
    EXPECT_EQ(Sql("pragma table_info(OUTPUT_MQ)"),
              "0|id|INTEGER|1||1\n1|product_id|INTEGER|1||0\n2|action_code|INTEGER|1||0\n3|value|TEXT|1||0");
    EXPECT_NE(Sql("select sql from sqlite_master where name='OUTPUT_MQ'").find("PK_OUTPUT_MQ_id"), std::string::npos);
    EXPECT_EQ(data.GetFirst(), nullptr);
    EXPECT_EQ(data.GetCount(), 0u);
}

TEST_F(OutputQueueTable, RowsComeOldestFirstAndIdsGrowPastDeletedOnes) {
    OutputQueueData data(database);
    for (std::uint32_t action : {1u, 2u, 3u}) ASSERT_TRUE(data.Insert(Message(action)));
    const auto first = data.GetFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(data.Delete(first->first));
    ASSERT_TRUE(data.Insert(Message(4)));
    const auto second = data.GetFirst();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->second.actionCode, 2u);
    EXPECT_EQ(Sql("select action_code from OUTPUT_MQ order by id"), "2\n3\n4");
    EXPECT_GT(std::stoull(Sql("select id from OUTPUT_MQ where action_code=4")),
              std::stoull(Sql("select id from OUTPUT_MQ where action_code=3")));
    EXPECT_EQ(data.GetCount(), 3u);
}

TEST_F(OutputQueueTable, TextRoundTripsAndNoGuidIsStored) {
    const std::vector<std::string> texts = {"plain", "Grüße, 日本語, emoji \xF0\x9F\x98\x80", "", "{\"a\":[1,2]}"};
    OutputQueueData data(database);
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto message = Message(7, text, 9);
        message.guid = "g-queued";
        ASSERT_TRUE(data.Insert(message));
        const auto row = data.GetFirst();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(ToUtf8(row->second.message), text);
        EXPECT_EQ(row->second.applicationCode, 9u);
        EXPECT_EQ(row->second.actionCode, 7u);
        EXPECT_FALSE(row->second.guid.has_value());
        EXPECT_EQ(Sql("select value from OUTPUT_MQ where id=" + std::to_string(row->first)), text);
        EXPECT_TRUE(data.Delete(row->first));
    }
}

TEST_F(OutputQueueTable, AnExistingTableKeepsItsRows) {
    {
        OutputQueue queue(database);
        ASSERT_TRUE(queue.Enqueue(Message(1)));
        ASSERT_TRUE(queue.Enqueue(Message(2)));
    }
    OutputQueue again(database);
    EXPECT_EQ(again.Count(), 2u);
    const auto top = again.Top(true);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->actionCode, 1u);
    EXPECT_EQ(again.Top(false)->actionCode, 2u);
    EXPECT_EQ(again.Count(), 1u);
}

TEST_F(OutputQueueTable, FailuresAreReportedNotTakenForAnEmptyQueue) {
    auto faulty = std::make_shared<FaultyDataBase>(database);
    OutputQueueData data(faulty);
    ASSERT_TRUE(data.Insert(Message(1)));
    faulty->failSet = true;
    EXPECT_FALSE(data.Insert(Message(2)));
    faulty->failSet = false;
    faulty->failGet = true;
    EXPECT_THROW(data.GetFirst(), std::runtime_error);
    faulty->failGet = false;
    faulty->failDelete = true;
    EXPECT_FALSE(data.Delete(data.GetFirst()->first));
    EXPECT_EQ(data.GetCount(), 1u);
    faulty->failDelete = false;
    EXPECT_TRUE(data.Delete(data.GetFirst()->first));
    faulty->failGet = true;
    EXPECT_EQ(data.GetFirst(), nullptr) << "an empty table stays empty when reading fails";
}

// ---- outbox upload ----

class OutboxUpload : public ClientManagerFixture {
protected:
    std::filesystem::path Out() const { return root.ServiceDir("out"); }
    // Files oldest first, one second apart.
    void Place(const std::vector<std::string>& names) {
        std::filesystem::create_directories(Out());
        auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& name : names) {
            WriteFile(Out() / name, "content of " + name);
            std::filesystem::last_write_time(Out() / name, when);
            when += 1s;
        }
    }
    std::vector<std::string> Remaining() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Out())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Uploaded(const ManagementServer& node) {
        std::vector<std::string> names;
        for (const auto& request : RequestsTo(node, "/uploadFilev2"))
            names.push_back(Json::parse(request.at("parameters").get<std::string>()).at("name"));
        return names;
    }
    static Json UploadAnswers(const std::vector<Json>& answers) {
        return Json{{"POST /CommunicationNodeV2/uploadFilev2", answers}};
    }
};

const Json TAKEN = {{"uploadCount", true}};
const Json FAILED = {{"status", 500}};

TEST_F(OutboxUpload, ListedFilesGoOldestFirstAndAFailureStopsTheRun) {
    struct Case {
        const char* name;
        std::vector<Json> answers;
        bool result;
        std::vector<std::string> sent;
        std::vector<std::string> remaining;
    };
    const std::vector<Case> cases = {
        {"all taken", {TAKEN, TAKEN}, true, {"f1.jsontabulo", "f3.jsontabulo"}, {"f2.txt"}},
        {"first fails", {FAILED, TAKEN}, false, {"f1.jsontabulo"}, {"f1.jsontabulo", "f2.txt", "f3.jsontabulo"}},
        {"answer not a number",
         {{{"text", "abc"}}, TAKEN},
         false,
         {"f1.jsontabulo"},
         {"f1.jsontabulo", "f2.txt", "f3.jsontabulo"}},
        {"refused for good", {{{"status", 413}}, TAKEN}, true, {"f1.jsontabulo", "f3.jsontabulo"}, {"f2.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Out());
        Place({"f1.jsontabulo", "f2.txt", "f3.jsontabulo"});
        auto& node = Node(UploadAnswers(c.answers));
        auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
        client.SetFileExtensionListToUpload({".jsontabulo"});
        EXPECT_EQ(client.SendFilesInOutFolder(), c.result);
        EXPECT_EQ(Uploaded(node), c.sent);
        EXPECT_EQ(Remaining(), c.remaining);
    }
}

TEST_F(OutboxUpload, ZipcoreFilesDoNotBlockTheRun) {
    Place({"a.zipcore", "b.zipcore", "c.jsontabulo"});
    auto& node = Node(UploadAnswers({FAILED, {{"status", 413}}, TAKEN}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    client.SetFileExtensionListToUpload({".jsontabulo", ".zipcore"});
    EXPECT_FALSE(client.SendFilesInOutFolder());
    EXPECT_EQ(Uploaded(node), (std::vector<std::string>{"a.zipcore", "b.zipcore", "c.jsontabulo"}));
    EXPECT_EQ(Remaining(), std::vector<std::string>{"a.zipcore"});
    EXPECT_EQ(LogCount("Unable to send file " + (Out() / "a.zipcore").string()), 1u);
    EXPECT_EQ(
        LogCount("Server rejected zipcore file (204/413), deleting from outbox: " + (Out() / "b.zipcore").string()),
        1u);
    EXPECT_EQ(LogCount("file " + (Out() / "c.jsontabulo").string() + " was sent"), 1u);
}

TEST_F(OutboxUpload, WithoutAListNothingGoesAndASecondRunReturnsAtOnce) {
    Place({"f1.jsontabulo"});
    auto& node = Node(UploadAnswers({{{"uploadCount", true}, {"delay", 1.5}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    EXPECT_TRUE(client.SendFilesInOutFolder());
    EXPECT_TRUE(node.Requests().empty());

    client.SetFileExtensionListToUpload({".jsontabulo"});
    std::atomic<bool> first{false};
    std::thread running([&] { first = client.SendFilesInOutFolder(); });
    for (int i = 0; i < 500 && RequestsTo(node, "/uploadFilev2").empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(client.SendFilesInOutFolder());
    EXPECT_EQ(LogCount("Currently the agent is sending files"), 1u);
    running.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(RequestsTo(node, "/uploadFilev2").size(), 1u);
    EXPECT_TRUE(Remaining().empty());
}

// While the first upload is on the wire, another producer's file lands in the outbox and asks for an
// upload (a collected log archive, say): the asking call returns at once, and the run in progress
// lists the folder again, so the file does not wait for the next periodic upload.
TEST_F(OutboxUpload, AFilePlacedDuringARunGoesUpWithThatRun) {
    Place({"f1.jsontabulo"});
    auto& node = Node(UploadAnswers({{{"uploadCount", true}, {"delay", 1.0}}, TAKEN}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    client.SetFileExtensionListToUpload({".jsontabulo", ".zipcore"});
    std::atomic<bool> first{false};
    std::thread running([&] { first = client.SendFilesInOutFolder(); });
    for (int i = 0; i < 500 && RequestsTo(node, "/uploadFilev2").empty(); ++i) std::this_thread::sleep_for(10ms);
    WriteFile(Out() / "R1_20.zipcore", "collected logs");
    EXPECT_TRUE(client.SendFilesInOutFolder());
    EXPECT_EQ(LogCount("Currently the agent is sending files"), 1u);
    running.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(Uploaded(node), (std::vector<std::string>{"f1.jsontabulo", "R1_20.zipcore"}));
    EXPECT_TRUE(Remaining().empty());
}

// A listed file that its producer deletes before its turn (a new inventory document replaces the
// older ones) is nothing to send: the run goes on with the next file and does not count a failure.
TEST_F(OutboxUpload, AListedFileGoneBeforeItsTurnIsNoFailure) {
    Place({"f1.jsontabulo", "f2.jsontabulo", "f3.jsontabulo"});
    auto& node = Node(UploadAnswers({{{"uploadCount", true}, {"delay", 1.0}}, TAKEN}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    client.SetFileExtensionListToUpload({".jsontabulo"});
    std::atomic<bool> result{false};
    std::thread running([&] { result = client.SendFilesInOutFolder(); });
    for (int i = 0; i < 500 && RequestsTo(node, "/uploadFilev2").empty(); ++i) std::this_thread::sleep_for(10ms);
    std::filesystem::remove(Out() / "f2.jsontabulo");
    running.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(Uploaded(node), (std::vector<std::string>{"f1.jsontabulo", "f3.jsontabulo"}));
    EXPECT_TRUE(Remaining().empty());
    EXPECT_EQ(LogCount("file doesn't exist " + (Out() / "f2.jsontabulo").string()), 1u);
    EXPECT_EQ(LogCount("Unable to send file"), 0u);
}

TEST_F(OutboxUpload, TheCoreFactorysUploadClientSendsTheOutboxWithoutAnIdentificationSystem) {
    // The one-shot inventory mode's client: no identification system runs there.
    Place({"f1.jsontabulo", "f2.txt"});
    auto& node = Node(UploadAnswers({TAKEN}));
    const auto client = Korvel::CORE::CoreFactory().CreateUploadClient(database, Settings({NodeUrl(node)}));
    client->SetFileExtensionListToUpload({".jsontabulo"});
    EXPECT_TRUE(client->SendFilesInOutFolder());
    EXPECT_EQ(Uploaded(node), std::vector<std::string>{"f1.jsontabulo"});
    EXPECT_EQ(Remaining(), std::vector<std::string>{"f2.txt"});
}

// ---- process-message queue ----

class MessageQueue : public ClientManagerFixture {
protected:
    MessageQueue() = default;
    explicit MessageQueue(std::size_t dataBytes) : ClientManagerFixture(dataBytes) {}

    static Json Results(const std::vector<Json>& answers) {
        Json list = Json::array();
        // An answer that already names its body ("json") is a whole answer (with a delay, say).
        for (const auto& answer : answers) list.push_back(answer.contains("json") ? answer : Json{{"json", answer}});
        return Json{{"POST /CommunicationNodeV2/processMessage", list}};
    }
    static std::vector<Json> Posted(const ManagementServer& node) {
        std::vector<Json> bodies;
        for (const auto& request : RequestsTo(node, "/processMessage"))
            bodies.push_back(Json::parse(request.at("body").get<std::string>()));
        return bodies;
    }
    std::string QueuedActions() { return Sql("select action_code from OUTPUT_MQ order by id"); }
    /// The action codes of the posted messages, in posting order.
    static std::vector<std::string> PostedActions(const ManagementServer& node) {
        std::vector<std::string> actions;
        for (const auto& body : Posted(node)) {
            const auto& code = body.at("actionCode");
            actions.push_back(code.is_string() ? code.get<std::string>() : code.dump());
        }
        return actions;
    }
};

TEST_F(MessageQueue, OnlyAcceptedMessagesLeaveTheQueue) {
    struct Case {
        const char* name;
        std::vector<Json> answers;
        std::size_t posts;
        std::string left;
    };
    const std::vector<Case> cases = {
        {"all accepted", {{{"result", "0"}}}, 3, ""},
        {"second refused", {{{"result", "0"}}, {{"result", "5"}}}, 2, "2\n3"},
        {"no result member", {{{"message", ""}}}, 1, "1\n2\n3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("delete from OUTPUT_MQ");
        auto& node = Node(Results(c.answers));
        auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
        for (std::uint32_t action : {1u, 2u, 3u}) client.SendAsyncProcessMessage(Message(action));
        EXPECT_TRUE(client.SendProcessMessagesInQueue());
        EXPECT_EQ(Posted(node).size(), c.posts);
        EXPECT_EQ(QueuedActions(), c.left);
    }
    EXPECT_EQ(LogCount("Unable to send  ActionCode:2"), 1u);
    EXPECT_EQ(LogCount("Unable to send  ActionCode:1"), 1u);
}

TEST_F(MessageQueue, EachPostCarriesTheGuidCurrentAtSending) {
    auto& node = Node(Results({{{"result", "5"}}, {{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    identity->SetGuid("g-old");
    client.SendAsyncProcessMessage(Message(1, "payload"));
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    identity->SetGuid("g-new");
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    const auto posted = Posted(node);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].at("guid"), "g-old");
    EXPECT_EQ(posted[1].at("guid"), "g-new");
    EXPECT_EQ(posted[1].at("message"), "cGF5bG9hZA==");
    EXPECT_EQ(QueuedActions(), "");
}

TEST_F(MessageQueue, TheQueueLinesMaskTheResponseAndTheServerGetsItWhole) {
    auto& node = Node(Results({{{"result", "1"}}, {{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    const std::string text = R"({"id":"7","response":"c2Vzc2lvbi1wYXNzd29yZA=="})";
    const std::string masked = R"( ActionCode:30000 ApplicationCode:30 Message:{"id":"7","response":"****"})";
    client.SendAsyncProcessMessage(Message(30000, text, 30));
    EXPECT_EQ(LogCount("Enqueue " + masked), 1u);
    // Refused once, then taken: both lines of the flush name the message masked too.
    (void)client.SendProcessMessagesInQueue();
    EXPECT_EQ(LogCount("Unable to send " + masked), 1u);
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(LogCount("Success sending " + masked), 1u);
    EXPECT_EQ(LogCount("c2Vzc2lvbi1wYXNzd29yZA"), 0u);
    const auto posted = Posted(node);
    ASSERT_EQ(posted.size(), 2u);
    // Nor in the exchanges' own request lines (their JSON runs over several lines of the file),
    // where the message travels as Base64.
    const auto lines = ReadLogLines(root.LogFile());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find(R"("message": "****")") != line.npos; }),
              2);
    EXPECT_EQ(Json::parse(Base64Decode(posted[1].at("message").get<std::string>())).at("response"),
              "c2Vzc2lvbi1wYXNzd29yZA==");
}

TEST_F(MessageQueue, AFlushExcludesASecondFlushButNeverHoldsBackQueueing) {
    auto& node = Node(Results({{{"json", {{"result", "0"}}}, {"delay", 1.5}}, {{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    client.SendAsyncProcessMessage(Message(1));
    std::atomic<bool> flushed{false};
    std::thread flush([&] { flushed = client.SendProcessMessagesInQueue(); });
    for (int i = 0; i < 500 && RequestsTo(node, "/processMessage").empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(client.SendProcessMessagesInQueue()) << "a second flush returns at once";
    // While the node holds its answer, a new message is stored at once (it survives a crash).
    client.SendAsyncProcessMessage(Message(2));
    EXPECT_EQ(QueuedActions(), "1\n2");
    flush.join();
    EXPECT_TRUE(flushed);
    EXPECT_EQ(Posted(node).size(), 2u) << "the running flush sends what was queued meanwhile";
    EXPECT_EQ(QueuedActions(), "");
}

TEST_F(MessageQueue, DatabaseFailuresNeitherLoseNorRepeatAMessage) {
    auto& node = Node(Results({{{"result", "0"}}}));
    auto faulty = std::make_shared<FaultyDataBase>(database);
    WriteAgentConfig({NodeUrl(node)});
    Korvel::CORE::ClientManager client(
        faulty, nullptr, identity, [] { return false; }, loader, pacing);
    client.Set(Settings({NodeUrl(node)}));
    client.SendAsyncProcessMessage(Message(1));

    faulty->failSet = true;
    EXPECT_NO_THROW(client.SendAsyncProcessMessage(Message(2)));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to store message ActionCode:2").size(), 1u);
    EXPECT_EQ(QueuedActions(), "1");
    faulty->failSet = false;

    faulty->failDelete = true;
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(PostedActions(node), (std::vector<std::string>{"1", "2"}))
        << "the message held in memory goes after the stored one";
    EXPECT_EQ(QueuedActions(), "1\n2") << "accepted rows whose delete failed";
    EXPECT_EQ(LogCount("Unable to remove the accepted message  ActionCode:1"), 1u);
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(Posted(node).size(), 2u) << "an accepted row is not posted again";
    faulty->failDelete = false;

    client.SendAsyncProcessMessage(Message(3));
    faulty->failGet = true;
    EXPECT_FALSE(client.SendProcessMessagesInQueue()) << "a failed read is not an empty queue";
    EXPECT_EQ(LogCount("Exception: The oldest queued message could not be read"), 1u);
    EXPECT_EQ(QueuedActions(), "3") << "the accepted rows went once the database let them";
    faulty->failGet = false;
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(QueuedActions(), "");
    EXPECT_EQ(PostedActions(node), (std::vector<std::string>{"1", "2", "3"}));
}

// The database on a file system of its own that fills up while results arrive.
class MessageQueueOnAFullDisk : public MessageQueue {
protected:
    MessageQueueOnAFullDisk() : MessageQueue(4 * 1024 * 1024) {}
};

TEST_F(MessageQueueOnAFullDisk, AResultThatCannotBeStoredIsSentFromMemoryInOrderAndOnce) {
    auto& node = Node(Results({{{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    identity->SetGuid("g-1");
    client.SendAsyncProcessMessage(Message(1, "stored before"));
    dataDisk->Fill();
    // A task's status and its result, as a module queues them.
    ASSERT_NO_THROW(client.SendAsyncProcessMessage(Message(7, "status 7")));
    ASSERT_NO_THROW(client.SendAsyncProcessMessage(Message(8, "status 8")));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to store message ActionCode:7").size(), 1u) << "the disk was full";
    EXPECT_EQ(QueuedActions(), "1");
    EXPECT_EQ(client.HeldProcessMessages(), 2u);

    // While the disk stays full, the stored message goes (its row cannot be deleted yet), then the
    // held ones from memory.
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(PostedActions(node), (std::vector<std::string>{"1", "7", "8"})) << "each once, in the order of queueing";
    EXPECT_EQ(Posted(node)[2].at("guid"), "g-1");
    EXPECT_EQ(client.HeldProcessMessages(), 0u);
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(Posted(node).size(), 3u);

    dataDisk->Free();
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(Posted(node).size(), 3u) << "nothing twice once space is back";
    EXPECT_EQ(QueuedActions(), "");
}

TEST_F(MessageQueueOnAFullDisk, TenResultsReachTheNodeOnceWhileTheDatabaseStaysFull) {
    auto& node = Node(Results({{{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    dataDisk->Fill();
    std::vector<std::string> queued;
    for (std::uint32_t action = 1; action <= 10; ++action) {
        client.SendAsyncProcessMessage(Message(action, "result " + std::to_string(action)));
        queued.push_back(std::to_string(action));
        // As the core does on every queued message.
        EXPECT_TRUE(client.SendProcessMessagesInQueue());
    }
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(PostedActions(node), queued);
    EXPECT_EQ(client.HeldProcessMessages(), 0u);
    EXPECT_EQ(QueuedActions(), "");
    dataDisk->Free();
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(PostedActions(node), queued);
    EXPECT_EQ(QueuedActions(), "");
}

TEST_F(MessageQueueOnAFullDisk, WhatTheNodeRefusedMeanwhileIsStoredByTheFirstFlushOnceSpaceIsBack) {
    auto& node = Node(Results({{{"result", "5"}}, {{"result", "5"}}, {{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    dataDisk->Fill();
    client.SendAsyncProcessMessage(Message(7));
    client.SendAsyncProcessMessage(Message(8));
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(PostedActions(node), std::vector<std::string>{"7"});
    EXPECT_EQ(client.HeldProcessMessages(), 2u) << "refused, and still no room";
    EXPECT_EQ(QueuedActions(), "");

    dataDisk->Free();
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(client.HeldProcessMessages(), 0u);
    EXPECT_EQ(QueuedActions(), "7\n8") << "stored, in order, though the node refused again";
    EXPECT_TRUE(client.SendProcessMessagesInQueue());
    EXPECT_EQ(PostedActions(node), (std::vector<std::string>{"7", "7", "7", "8"}));
    EXPECT_EQ(QueuedActions(), "");
}

// A message sent from memory is not stored while its post is under way, though space came back
// meanwhile and another message was queued: stored then, it would be sent again.
TEST_F(MessageQueueOnAFullDisk, AMessageSentFromMemoryIsNotStoredWhileItsPostRuns) {
    auto& node = Node(Results({{{"json", {{"result", "0"}}}, {"delay", 1.5}}, {{"result", "0"}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    dataDisk->Fill();
    client.SendAsyncProcessMessage(Message(1));
    std::atomic<bool> flushed{false};
    std::thread flush([&] { flushed = client.SendProcessMessagesInQueue(); });
    for (int i = 0; i < 500 && RequestsTo(node, "/processMessage").empty(); ++i) std::this_thread::sleep_for(10ms);
    dataDisk->Free();
    client.SendAsyncProcessMessage(Message(2));
    EXPECT_EQ(QueuedActions(), "") << "the one in flight stays in memory, and the later one behind it";
    flush.join();
    EXPECT_TRUE(flushed);
    EXPECT_EQ(PostedActions(node), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(QueuedActions(), "");
    EXPECT_EQ(client.HeldProcessMessages(), 0u);
}

TEST_F(MessageQueue, WithoutANodeTheFlushFailsAndKeepsTheQueue) {
    auto& client = Manager(std::vector<std::string>{});
    client.SendAsyncProcessMessage(Message(1));
    EXPECT_FALSE(client.SendProcessMessagesInQueue());
    Korvel::Common::ProcessMessageResponse response;
    EXPECT_FALSE(client.SendProcessMessage(Message(1), response));
    EXPECT_EQ(QueuedActions(), "1");
}

// The answer to the software-delivery exchange brings credentials: its message never reaches the log;
// other answers' messages still do.
TEST_F(MessageQueue, TheSoftwareDeliveryAnswersMessageIsMaskedInTheLog) {
    const std::string secret = Base64Encode(R"({"executions": [{"credentials": [{"password": "c2VjcmV0"}]}]})");
    const std::string other = Base64Encode("an ordinary answer");
    auto& node = Node(Results({{{"result", "0"}, {"message", secret}}, {{"result", "0"}, {"message", other}}}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    Korvel::Common::ProcessMessageResponse response;
    ASSERT_TRUE(client.SendProcessMessage(Message(8000, R"({"cancelations": null})", 8), response));
    EXPECT_NE(response.message.utf8_string().find("c2VjcmV0"), std::string::npos);
    ASSERT_TRUE(client.SendProcessMessage(Message(8001, "{}", 8), response));
    std::size_t shown = 0;
    for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile())) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        if (line.find(other) != std::string::npos) ++shown;
    }
    EXPECT_GE(shown, 1u);
    const auto body = FindLogLines(root.LogFile(), "ProcessMessage Response body: ");
    ASSERT_EQ(body.size(), 2u);
    EXPECT_NE(body[0].message.find("****"), std::string::npos);
}

// ---- server files and installers ----

class ServerFiles : public ClientManagerFixture {};

std::string Disposition(const std::string& size, const std::string& date) {
    std::string value = "attachment; filename=\"pkg.zip\"";
    if (!size.empty()) value += "; size=" + size;
    if (!date.empty()) value += "; modification-date=\"" + date + "\"";
    return value;
}

TEST_F(ServerFiles, TheHeadAnswerIsClassified) {
    struct Case {
        const char* name;
        Json answer;
        bool requestDateValid;
        RemoteFileStatus expected;
    };
    const std::string newer = "Fri, 02 Jan 2026 03:04:05 GMT";
    const std::vector<Case> cases = {
        {"404", {{"status", 404}}, true, RemoteFileStatus::NotFoundOnServer},
        {"503", {{"status", 503}}, true, RemoteFileStatus::UpdatingOnServer},
        {"newer, not empty",
         {{"headers", {{"Content-Disposition", Disposition("10", newer)}}}},
         true,
         RemoteFileStatus::NewVersionOnServer},
        {"newer, empty",
         {{"headers", {{"Content-Disposition", Disposition("0", newer)}}}},
         true,
         RemoteFileStatus::UpToDate},
        {"invalid request date, empty",
         {{"headers", {{"Content-Disposition", Disposition("0", newer)}}}},
         false,
         RemoteFileStatus::UpToDate},
        {"invalid request date, not empty",
         {{"headers", {{"Content-Disposition", Disposition("3", newer)}}}},
         false,
         RemoteFileStatus::NewVersionOnServer},
        {"older",
         {{"headers", {{"Content-Disposition", Disposition("10", "Thu, 01 Jan 2015 00:00:00 GMT")}}}},
         true,
         RemoteFileStatus::UpToDate},
        {"no date", {{"headers", {{"Content-Disposition", Disposition("10", "")}}}}, true, RemoteFileStatus::Unknown},
        {"size not a number",
         {{"headers", {{"Content-Disposition", Disposition("x", newer)}}}},
         true,
         RemoteFileStatus::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& node = Node(Json{{"HEAD /CommunicationNodeV2/Package/17", c.answer}});
        auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
        Korvel::Common::FileVersionInformationRequest request;
        request.type = 0;
        request.id = 17;
        request.modificationDate = c.requestDateValid ? wxDateTime(static_cast<time_t>(1600000000)) : wxDateTime();
        EXPECT_EQ(client.GetRemoteFileInformationStatus(request), c.expected);
        EXPECT_EQ(RequestsTo(node, "/conserver/CommunicationNodeV2/Package/17").size(), 1u);
    }
    EXPECT_EQ(LogCount("Modified date is not valid"), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Could not get remote file information: ").size(), 1u);
}

TEST_F(ServerFiles, FileInformationGivesNoneForAnUnreadableAnswer) {
    auto& node =
        Node(Json{{"HEAD /CommunicationNodeV2/Package/17",
                   {{"headers", {{"Content-Disposition", Disposition("x", "Fri, 02 Jan 2026 03:04:05 GMT")}}}}},
                  {"HEAD /CommunicationNodeV2/Catalog/4",
                   {{"headers", {{"Content-Disposition", Disposition("99", "Fri, 02 Jan 2026 03:04:05 GMT")}}}}}});
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    Korvel::Common::FileVersionInformationRequest request;
    request.type = 0;
    request.id = 17;
    EXPECT_EQ(client.GetRemoteFileInformation(request), nullptr);
    request.type = 1;
    request.id = 4;
    const auto information = client.GetRemoteFileInformation(request);
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->length, 99u);
    EXPECT_FALSE(information->sha256.has_value());
}

TEST_F(ServerFiles, TheHeadAnswerCarriesTheFilesDigestOnlyAsSixtyFourHexDigits) {
    const std::string digest(64, 'A');
    const std::string date = "Fri, 02 Jan 2026 03:04:05 GMT";
    struct Case {
        const char* name;
        std::string piece;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"upper case", "; sha256=" + digest, std::string(64, 'a')},
        {"quoted", "; sha256=\"" + std::string(64, '0') + "\"", std::string(64, '0')},
        {"too short", "; sha256=" + digest.substr(1), std::nullopt},
        {"not hexadecimal", "; sha256=" + std::string(63, 'a') + "g", std::nullopt},
        {"none", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& node = Node(Json{{"HEAD /CommunicationNodeV2/Package/17",
                                {{"headers", {{"Content-Disposition", Disposition("10", date) + c.piece}}}}}});
        auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
        Korvel::Common::FileVersionInformationRequest request;
        request.type = 0;
        request.id = 17;
        const auto information = client.GetRemoteFileInformation(request);
        ASSERT_NE(information, nullptr);
        EXPECT_EQ(information->sha256, c.expected);
        EXPECT_EQ(information->length, 10u);
        EXPECT_EQ(information->name, "\"pkg.zip\"");
    }
}

TEST_F(ServerFiles, InstallerInformationAsksTheNodeOrTheAgentUpdatePath) {
    auto& node = Node();
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    const auto checksBefore = LogCount("Current Node: ");
    Korvel::Common::AgentInstallerRequestInfo request;
    const auto fromNode = client.GetAgentInstallerInfo(request, false);
    ASSERT_NE(fromNode, nullptr);
    client.GetAgentInstallerInfo(request, true);
    const auto requests = node.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].at("method"), "POST");
    EXPECT_EQ(requests[0].at("target"), "/conserver/CommunicationNodeV2/fileVersion");
    EXPECT_EQ(requests[1].at("method"), "GET");
    EXPECT_EQ(requests[1].at("target"), "/conserver/api/agentupdate/com.korvelware.dexmon.agent.mac/version");
    EXPECT_EQ(LogCount("Current Node: "), checksBefore) << "no URL check";
    EXPECT_EQ(LogCount("The connection to DEXMON is open"), 1u);
    EXPECT_EQ(LogCount("The connection to RENOVA is open"), 1u);
}

}  // namespace outbox_test
