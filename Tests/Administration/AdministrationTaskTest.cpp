#include "CORE/CommunicationSystem/Service/WebSocket/Administration.h"
#include "Tests/Administration/AdministrationFixture.h"

#include <boost/property_tree/json_parser.hpp>

#include <sstream>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::Common::ActionResponseTable;
using Korvel::Common::TaskResponse;
using Korvel::CORE::Administration;
using Korvel::CORE::AdministrationChannel;
using Korvel::Testing::AdministrationTest;
using nlohmann::json;

boost::property_tree::ptree TaskTree(const json& task) {
    std::istringstream in(task.dump());
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

// The response tree as JSON, every scalar a string.
json AsJson(const boost::property_tree::ptree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, false);
    return json::parse(out.str());
}

class AdministrationTaskTest : public AdministrationTest {
protected:
    Administration Make(AdministrationChannel channel = AdministrationChannel::Hub) {
        return Administration(actionSystem, validator, coreModule, identification, channel);
    }
    json Perform(const json& task, AdministrationChannel channel = AdministrationChannel::Hub) {
        auto administration = Make(channel);
        TaskResponse response;
        return AsJson(administration.PerformTask(Administration::ReadTask(TaskTree(task)), response));
    }
};

TEST_F(AdministrationTaskTest, TaskRunsOnTheModuleOfItsProductOrGetsItsStatus) {
    const json dated = {{"date", 1700000000000LL}, {"delay", 5}};
    // A date that the calendar conversion gave up on (-1 s) counts as none: the task runs.
    const json invalidDate = {{"date", -1000}, {"delay", 0}};
    struct Case {
        const char* name;
        int product;
        json schedule;
        const char* status;
        int ranOn;  // product whose action ran, -1 none
        const char* actionCode;
        const char* applicationCode;
    } cases[] = {
        {"core", 0, {{"delay", 0}}, "2", 0, "504", "0"},
        {"enabled module", 30, {{"delay", 3}}, "2", 30, "504", "30"},
        {"loaded, not enabled", 6, {{"delay", 0}}, "10", -1, "0", "100"},
        {"not loaded", 8, {{"delay", 0}}, "10", -1, "0", "100"},
        {"dated", 0, dated, "9", -1, "0", "100"},
        {"invalid date", 0, invalidDate, "2", 0, "504", "0"},
    };
    for (const auto& c : cases) {
        ran.clear();
        const json answer = Perform(Task(5, c.product, 504, {{"a", "b"}}, c.schedule));
        EXPECT_EQ(answer["taskStatus"], c.status) << c.name;
        EXPECT_EQ(answer["actionCode"], c.actionCode) << c.name;
        EXPECT_EQ(answer["applicationCode"], c.applicationCode) << c.name;
        EXPECT_EQ(answer["guid"], GUID) << c.name;
        EXPECT_FALSE(answer.contains("names") || answer.contains("values") || answer.contains("errorMessage"))
            << c.name;
        const auto runs = Ran();
        ASSERT_EQ(runs.size(), c.ranOn < 0 ? 0u : 1u) << c.name;
        if (c.ranOn >= 0) {
            EXPECT_EQ(runs[0].product, c.ranOn) << c.name;
        }
    }
    EXPECT_EQ(Logged("GetModuleForRequest: Module 6 expired"), 1u);
    EXPECT_EQ(Logged("GetModuleForRequest: Module 8 expired"), 1u);
    EXPECT_EQ(Logged("WebSocket PerformTask: Unable to run no valid module for task, TaskNotSupported"), 2u);
    EXPECT_EQ(Logged("No more notification by this WS, please update your conserver in order to use new protocol"), 1u);
    EXPECT_EQ(LevelsOf("Unable to GetNextExecutionTime scheduledDate is invalid"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(Logged("Unable to GetNextExecutionTime scheduledDate is null"), 4u);
    EXPECT_EQ(Logged("WebSocket Initiating attempted enforcement of the action : T5"), 3u);
    EXPECT_EQ(Logged("WebSocket Attemping to run sync action: T5"), 3u);
}

TEST_F(AdministrationTaskTest, ActionParametersCarryTheTaskAndItsIds) {
    Perform(Task(5, 30, 77, {{"Path", "/tmp/é"}, {"n", ""}}));
    Perform(Task(0, 0, 78));
    auto runs = Ran();
    ASSERT_EQ(runs.size(), 2u);
    auto& first = runs[0].parameters;
    EXPECT_EQ(runs[0].code, 77u);
    EXPECT_EQ(first.Get<wxString>("Path"), wxString::FromUTF8("/tmp/é"));
    EXPECT_EQ(first.Get<wxString>("n"), wxString());
    EXPECT_EQ(first.Get<std::uint32_t>("ParameterRequestId"), 5u);
    EXPECT_EQ(first.Get<std::uint32_t>("ParameterProductCode"), 30u);
    // Id 0 is no request id.
    EXPECT_FALSE(runs[1].parameters.Exist("ParameterRequestId"));
    EXPECT_EQ(runs[1].parameters.Get<std::uint32_t>("ParameterProductCode"), 0u);
}

TEST_F(AdministrationTaskTest, FailedActionGivesItsMessageAndStillItsTable) {
    Answer([] {
        ActionResponse response;
        response.SetMessage(std::string("Disk is full"));
        response.GetTable().AddCellToLastRow(std::uint32_t{7});
        response.GetTable().AddRow();
        response.GetTable().AddCellToLastRow(std::uint32_t{8});
        return response;
    });
    const json answer = Perform(Task(5, 0, 504));
    EXPECT_EQ(answer["taskStatus"], "8");
    EXPECT_EQ(answer["errorMessage"], "Disk is full");
    EXPECT_EQ(answer["values"], (json{{"Nw=="}, {"OA=="}}));
}

TEST_F(AdministrationTaskTest, GoneCollaboratorFailsTheTaskWithoutRunningIt) {
    for (int gone = 0; gone < 3; ++gone) {
        for (const auto channel : {AdministrationChannel::Hub, AdministrationChannel::Rest}) {
            std::weak_ptr<Korvel::Common::IActionSystem> actions = actionSystem;
            std::weak_ptr<Korvel::CORE::IModuleValidator> gate = validator;
            std::weak_ptr<Korvel::Common::IModule> core = coreModule;
            if (gone == 0) actions.reset();
            if (gone == 1) gate.reset();
            if (gone == 2) core.reset();
            Administration administration(actions, gate, core, identification, channel);
            TaskResponse response;
            const json answer =
                AsJson(administration.PerformTask(Administration::ReadTask(TaskTree(Task(5, 0, 504))), response));
            EXPECT_EQ(answer["taskStatus"], "8") << gone;
            // The hub's answer gets the GUID only once the task can run; the endpoint writes it itself.
            EXPECT_EQ(answer["guid"], "") << gone;
        }
    }
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(Logged("WebSocket PerformTask: invalid pointers"), 3u);
}

TEST_F(AdministrationTaskTest, GuidIsReadOnceAtConstruction) {
    auto administration = Make();
    SetGuid("changed");
    TaskResponse response;
    EXPECT_EQ(AsJson(administration.PerformTask(Administration::ReadTask(TaskTree(Task(5, 0, 504))), response))["guid"],
              GUID);
    identification.reset();
    EXPECT_EQ(Make().GetGuid(), "");
}

TEST_F(AdministrationTaskTest, UnreadableTasksThrow) {
    json wrongKind = Task(5, 0, 504);
    wrongKind["data"]["actionCode"] = "x";
    json objectParameter = Task(5, 0, 504);
    objectParameter["data"]["parameters"]["p"] = json{{"a", "b"}};
    json notBase64 = Task(5, 0, 504);
    notBase64["data"]["parameters"]["p"] = "%%%";
    json noDelay = Task(5, 0, 504, {}, json::object());
    for (const auto& task :
         {json::object(), json{{"data", {{"actionCode", 1}}}}, wrongKind, objectParameter, notBase64, noDelay})
        EXPECT_ANY_THROW(Administration::ReadTask(TaskTree(task))) << task.dump();
    EXPECT_NO_THROW(Administration::ReadTask(TaskTree(Task(5, 0, 504, {{"p", "value"}, {"e", ""}}))));
}

TEST_F(AdministrationTaskTest, NestingLimitCountsBracketsOutsideStringsOnly) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string quoted = "\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"";
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {nested(Administration::MAX_NESTING), true},
        {nested(Administration::MAX_NESTING + 1), false},
        {"{\"a\":" + nested(Administration::MAX_NESTING - 1) + "}", true},
        {"{\"a\":" + nested(Administration::MAX_NESTING) + "}", false},
        {"[" + quoted + "]", true},
        // Closing brackets never make room for more: depth counts what is open.
        {std::string(500, ']') + nested(Administration::MAX_NESTING + 1), false},
        {Task(5, 0, 504).dump(), true},
    };
    for (const auto& [text, allowed] : cases) EXPECT_EQ(Administration::IsNestingAllowed(text), allowed) << text;
}

// Result tables as the server reads them: names from the title row, Base64 texts per cell.
TEST_F(AdministrationTaskTest, ResultTablesBecomeNamesAndBase64Rows) {
    using Row = ActionResponseTable::Row;
    struct Case {
        const char* name;
        bool titles;
        std::vector<Row> rows;
        json names;   // null: absent
        json values;  // null: absent
    } cases[] = {
        {"titles, empty row, two rows",
         true,
         {{wxString("size"), wxString("ok")}, {}, {2.5, true}, {std::uint32_t{1}, false}},
         {"size", "ok"},
         json::array({json::array({"Mi41MDAwMDA=", "MQ=="}), json::array({"MQ==", "MA=="})})},
        {"titles and one row", true, {{wxString("a")}}, {"a"}, nullptr},
        {"titles without rows", true, {}, nullptr, nullptr},
        {"one row without titles", false, {{wxString("a")}}, nullptr, nullptr},
        {"no titles, empty row skipped",
         false,
         {{std::int32_t{-3}}, {}, {std::int64_t{-4}}},
         nullptr,
         {{"LTM="}, {"LTQ="}}},
        {"name that is not text is skipped",
         true,
         {{std::uint32_t{9}, wxString("b")}, {wxString("x"), wxString("y")}},
         {"b"},
         json::array({json::array({"eA==", "eQ=="})})},
        {"every kind",
         false,
         {{std::uint64_t{18446744073709551615ULL}, 1.25f, wxString::FromUTF8("é"), std::string("raw"),
           Korvel::Common::AgentConfigurationInfo(), Korvel::Common::ActionTimePoint(), wxString()},
          {std::uint32_t{0}}},
         nullptr,
         {{"MTg0NDY3NDQwNzM3MDk1NTE2MTU=", "MS4yNTAwMDA=", "w6k=", "cmF3", "", "", ""}, {"MA=="}}},
    };
    for (const auto& c : cases) {
        Answer([&c] {
            ActionResponse response;
            for (const auto& row : c.rows) response.GetTable().AddRow(row);
            response.GetTable().HasTitles(c.titles);
            return response;
        });
        const json answer = Perform(Task(5, 0, 504));
        EXPECT_EQ(answer["taskStatus"], "2") << c.name;
        EXPECT_EQ(answer.contains("names") ? answer["names"] : json(), c.names) << c.name;
        EXPECT_EQ(answer.contains("values") ? answer["values"] : json(), c.values) << c.name;
    }
    EXPECT_EQ(Logged("No names in response"), 1u);
    EXPECT_EQ(Logged("Invalid type in name of response"), 1u);
    EXPECT_EQ(Logged("TYPE_AgentConfigurationInfo not supported in ws"), 1u);
    EXPECT_EQ(Logged("TYPE_chrono_type_point not supported in ws"), 1u);
    EXPECT_EQ(Logged("Add response name: size"), 1u);
}

TEST_F(AdministrationTaskTest, EndpointSendsUtf8WhereTheHubSendsTheBytes) {
    Answer([] {
        ActionResponse response;
        response.GetTable().AddCellToLastRow(std::string("\xE9t\xE9"));
        response.GetTable().AddCellToLastRow(std::string("\xC3\xA9"));
        response.GetTable().AddRow();
        response.GetTable().AddCellToLastRow(std::string("x"));
        return response;
    });
    EXPECT_EQ(Perform(Task(5, 0, 504))["values"][0], (json{"6XTp", "w6k="}));
    EXPECT_EQ(Perform(Task(5, 0, 504), AdministrationChannel::Rest)["values"][0], (json{"w6l0w6k=", "w6k="}));
    EXPECT_EQ(Logged("REST Attemping to run sync action"), 1u);
    EXPECT_EQ(Logged("WebSocket Attemping"), 1u);
}

}  // namespace
