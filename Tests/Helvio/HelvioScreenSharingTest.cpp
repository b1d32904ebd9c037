#include "Base/Common/Platform/Host/HostScreenSharingServer.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Tests/Helvio/HelvioTesting.h"
#include "Tests/Support/TestCaseName.h"

#include <wx/string.h>

#include <regex>
#include <set>

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::HelvioActions;
using Korvel::Helvio::HelvioDataSourceV2;
using Korvel::Helvio::ServerHandler;
using Korvel::Testing::Json;

// The host screen-sharing server over the fake command runner: the kickstart calls as argv.
class ServerHandlerTest : public Korvel::Testing::TabuloFixture {
protected:
    ServerHandlerTest() {
        previous =
            Platform::ReplaceRemoteSupport({std::make_shared<Platform::Host::HostScreenSharingServer>(), nullptr});
    }
    ~ServerHandlerTest() override { Platform::ReplaceRemoteSupport(previous); }

    std::string Kickstart() const {
        return (root.Root() / "System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/Resources/kickstart")
            .string();
    }
    std::string PasswordPrefix() const {
        return Kickstart() +
               " -configure -clientopts -setvnclegacy -vnclegacy yes -configure -clientopts -setvncpw -vncpw";
    }
    // Every kickstart and defaults call answers status 0; password calls are taken whatever the password.
    void AnswerAll(const std::vector<std::string>& passwords) {
        root.commandRunner->Answer(Kickstart() + " -activate", "");
        root.commandRunner->Answer(
            "defaults write /Library/Preferences/com.apple.RemoteManagement VNCAlwaysStartOnConsole -bool true", "");
        root.commandRunner->Answer(Kickstart() + " -restart -agent -console", "");
        for (const auto& password : passwords) root.commandRunner->Answer(PasswordPrefix() + " " + password, "");
    }
    std::vector<Platform::CommandLine> Lines() const { return root.commandRunner->CommandLines(); }

    Platform::RemoteSupportServices previous;
};

TEST_F(ServerHandlerTest, ActivationRunsKickstartAndDefaultsAndPasswordsAreRandomLettersAndDigits) {
    AnswerAll({});
    Platform::Host::HostScreenSharingServer server;
    EXPECT_TRUE(server.Activate());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].program, Kickstart());
    EXPECT_EQ(lines[0].arguments, std::vector<std::string>{"-activate"});
    EXPECT_EQ(Korvel::Testing::FakeCommandRunner::Join(lines[1]),
              "defaults write /Library/Preferences/com.apple.RemoteManagement VNCAlwaysStartOnConsole -bool true");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const auto password = ServerHandler::RandomPassword();
        EXPECT_TRUE(std::regex_match(password, std::regex("[A-Za-z0-9]{8}"))) << password;
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(ServerHandlerTest, ASessionPasswordIsTheLastSingleArgumentThenTheServerRestarts) {
    const std::string password = ServerHandler::GeneratePassword("a b'\"$(id)c");
    ASSERT_EQ(password, "a b'id)c");
    AnswerAll({password});
    Platform::Host::HostScreenSharingServer server;
    ASSERT_TRUE(server.SetPassword(password));
    ASSERT_TRUE(server.Restart());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].arguments.back(), password);
    EXPECT_EQ(lines[0].arguments.size(), 10u);
    EXPECT_EQ(lines[1].arguments, (std::vector<std::string>{"-restart", "-agent", "-console"}));
    // A failing tool is a false result.
    root.commandRunner->Answer(Kickstart() + " -restart -agent -console", "", 1);
    EXPECT_FALSE(server.Restart());
}

struct PasswordCase {
    std::string name;
    std::string seed;
    std::string password;
};

class GeneratePasswordTest : public testing::TestWithParam<PasswordCase> {};

TEST_P(GeneratePasswordTest, TheTokenIsPaddedToEightThenItsEndsAreKept) {
    EXPECT_EQ(ServerHandler::GeneratePassword(GetParam().seed), GetParam().password);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratePasswordTest,
                         testing::Values(PasswordCase{"Empty", "", "........"},
                                         PasswordCase{"Short", "abc", "abc....."},
                                         PasswordCase{"Eight", "12345678", "12345678"},
                                         PasswordCase{"Ten", "0123456789", "01236789"}),
                         [](const testing::TestParamInfo<PasswordCase>& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.name);
                         });

class HelvioServerActionsTest : public Korvel::Testing::HelvioFixture {
protected:
    std::unique_ptr<HelvioActions> actions = NewActions();

    /// A session of the console user that needs no consent, with the token "tokentoken".
    void StartSessionWithoutConsent() {
        root.consoleSession->user = Platform::ConsoleUser{"alice", 501};
        ActionParameters request;
        request.Set<wxString>(HelvioActions::SESSION_TOKEN_PARAMETER, wxString("tokentoken"));
        request.Set<wxString>(HelvioActions::USERNAME_PARAMETER, wxString("Tech"));
        request.Set<wxString>(HelvioActions::AUTHORIZE_PARAMETER, wxString("false"));
        request.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 1);
        (void)actions->OnNewRemoteControlRequest(request);
    }
    std::vector<std::pair<std::string, std::string>> Statuses() {
        std::vector<std::pair<std::string, std::string>> statuses;
        for (const auto& request : communication->Queued()) {
            const auto tree = Json(request.message.utf8_string());
            statuses.emplace_back(tree.get<std::string>("status"), Base64Decode(tree.get<std::string>("response")));
        }
        return statuses;
    }
};

TEST_F(HelvioServerActionsTest, BlockingInputNeedsAHandlerAndTheParameter) {
    ActionParameters request;
    request.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 5);
    request.Set<bool>(HelvioActions::BLOCK_USER_INPUT_PARAMETER, true);
    (void)actions->OnBlockUserInput(request);
    ActionParameters none;
    (void)actions->OnInitalizeRemoteControlServer(none);
    (void)actions->OnBlockUserInput(request);
    ActionParameters without;
    without.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 6);
    (void)actions->OnBlockUserInput(without);
    EXPECT_EQ(Statuses(), (std::vector<std::pair<std::string, std::string>>{
                              {"8", "Invalid parameters or server handler not available"},
                              {"2", ""},
                              {"8", "Invalid parameters or server handler not available"}}));
}

TEST_F(HelvioServerActionsTest, PreparingTheServerForgetsTheLoopbackPortAndRestartsTheClientInFiveSeconds) {
    ASSERT_TRUE(HelvioDataSourceV2::SetDataValue(HelvioActions::HTTP_PORT_NAME, "9540"));
    ActionParameters none;
    (void)actions->OnInitalizeRemoteControlServer(none);
    EXPECT_TRUE(actions->HasServerHandler());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM HELVIO_DATA_TABLE WHERE name='HELVIO_HTTP_PORT';"), "0");
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{30058}));
    EXPECT_EQ(queued.back().GetParameters().Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY), 5u);
    EXPECT_EQ(Logged("HELVIO Service application ready to take control"), 1u);
    const auto first = screenSharing->Passwords();
    ASSERT_EQ(first.size(), 1u);

    // A second preparation builds the new handler first (activation, fresh password); the old one
    // then closes with a password of its own and the restart, which so comes last.
    (void)actions->OnInitalizeRemoteControlServer(none);
    const auto passwords = screenSharing->Passwords();
    ASSERT_EQ(passwords.size(), 3u);
    EXPECT_NE(passwords[1], passwords[0]);
    EXPECT_EQ(screenSharing->Calls(),
              (std::vector<std::string>{"Activate", "SetPassword " + passwords[0], "Activate",
                                        "SetPassword " + passwords[1], "SetPassword " + passwords[2], "Restart"}));
}

struct StartFailureCase {
    std::string name;
    bool passwordOk;
    bool restartOk;
    std::vector<std::string> tail;  // the last calls of the session's start
};

class HelvioServerStartTest : public HelvioServerActionsTest, public testing::WithParamInterface<StartFailureCase> {};

TEST_P(HelvioServerStartTest, AServerThatCannotStartIsLoggedAndTheSessionStillReportsItsResult) {
    ActionParameters none;
    (void)actions->OnInitalizeRemoteControlServer(none);
    screenSharing->passwordOk = GetParam().passwordOk;
    screenSharing->restartOk = GetParam().restartOk;
    StartSessionWithoutConsent();
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Unable to start");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    const auto calls = screenSharing->Calls();
    ASSERT_GE(calls.size(), GetParam().tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(GetParam().tail.size()), calls.end()),
              GetParam().tail);
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].first, "2");
}

INSTANTIATE_TEST_SUITE_P(Cases, HelvioServerStartTest,
                         testing::Values(
                             // A refused password leaves the server as it was: no restart follows.
                             StartFailureCase{"PasswordRefused", false, true, {"SetPassword tokeoken"}},
                             StartFailureCase{"RestartFails", true, false, {"SetPassword tokeoken", "Restart"}}),
                         [](const testing::TestParamInfo<StartFailureCase>& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.name);
                         });

TEST_F(HelvioServerActionsTest, StoppingTheSessionHidesTheIconAndClosesTheSessionsPassword) {
    StartSessionWithoutConsent();
    EXPECT_EQ(screenSharing->Passwords().back(), "tokeoken");
    ActionParameters none;
    (void)actions->OnStopRcServer(none);
    RunQueued();
    ASSERT_EQ(core->Trays().size(), 2u);
    EXPECT_FALSE(core->Trays()[1].show);
    EXPECT_EQ(Logged("Stopping remote control session"), 1u);
    EXPECT_NE(screenSharing->Passwords().back(), "tokeoken");
    EXPECT_EQ(screenSharing->Calls().back(), "Restart");
}

TEST_F(HelvioServerActionsTest, NoLogLineHoldsTheTokenOrThePasswordPlainOrInBase64) {
    root.consoleSession->user = Platform::ConsoleUser{"alice", 501};
    communication->SetUsers({{7, IPCSessionData{"alice", 70, "/bin/user", 501}}});
    const std::string token = "Pl4nted-T0ken-Zq9";
    const std::string password = ServerHandler::GeneratePassword(token);
    for (const char* authorize : {"false", "true"}) {
        ActionParameters request;
        request.Set<wxString>(HelvioActions::SESSION_TOKEN_PARAMETER, wxString(token));
        request.Set<wxString>(HelvioActions::USERNAME_PARAMETER, wxString("Tech"));
        request.Set<wxString>(HelvioActions::AUTHORIZE_PARAMETER, wxString(authorize));
        request.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 3);
        (void)actions->OnNewRemoteControlRequest(request);
        ActionParameters answer;
        answer.Set<std::string>(HelvioActions::AUTHORIZATION_RESPONSE_PARAMETER, "1");
        answer.Set<std::uint64_t>(Korvel::Common::COMMON_PARAMETER_IPC_SENDER_SESSION, 7);
        (void)actions->OnProcessAuthorization(answer);
        ActionParameters none;
        (void)actions->OnFinishRemoteControlRequest(none);
    }
    ASSERT_EQ(communication->Queued().size(), 2u);
    EXPECT_GE(Logged("TaskResponseInfo: {\"id\":\"3\",\"status\":\"2\",\"response\":\"****\"}"), 2u);
    const std::string log = Korvel::Testing::LogText(root);
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find(password), std::string::npos);
    const std::regex base64("[A-Za-z0-9+/]{8,}={0,2}");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), base64); it != std::sregex_iterator(); ++it) {
        const std::string decoded = Base64Decode(it->str());
        EXPECT_EQ(decoded.find(token), std::string::npos) << it->str();
        EXPECT_EQ(decoded.find(password), std::string::npos) << it->str();
    }
}

}  // namespace
