#include "Base/Common/Util/TextArchive.h"
#include "Modules/TABULO/Actions/NetworkDrivesActions.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <boost/property_tree/ptree.hpp>

#include <limits>

namespace {

using namespace Korvel::Common;
using Korvel::Tabulo::hashCodeFromString;
using Korvel::Tabulo::NetworkDriveInfo;
using Korvel::Tabulo::NetworkDrivesActions;
using Korvel::Testing::FindLogLines;

NetworkDriveInfo Drive(const std::string& unit, const std::string& path, const std::string& server,
                       std::uint64_t id = 0) {
    NetworkDriveInfo drive;
    drive.id = id;
    drive.unit = unit;
    drive.path = path;
    drive.server = server;
    return drive;
}

// The relay with its flag set, as a platform that implements the drive query would run it.
class EnabledRelay : public NetworkDrivesActions {
public:
    EnabledRelay(std::weak_ptr<ModuleDependencies> dependencies, ActionMap& map)
        : NetworkDrivesActions(std::move(dependencies), {}, map) {
        _relayEnabled = true;
    }
};

class NetworkDrivesTest : public Korvel::Testing::TabuloFixture {
protected:
    static constexpr unsigned long long SERVICE = std::numeric_limits<std::uint64_t>::max();

    template <typename Relay = NetworkDrivesActions>
    std::unique_ptr<Relay> Make(CodeModes mode) {
        dependencies.push_back(Dependencies(mode));
        if constexpr (std::is_same_v<Relay, NetworkDrivesActions>)
            return std::make_unique<Relay>(dependencies.back(), ActionPerformerBase::ActionMapper(), map);
        else
            return std::make_unique<Relay>(dependencies.back(), map);
    }
    ActionResponse Run(unsigned int code, ActionParameters parameters = ActionParameters()) {
        return map.at(code)(parameters);
    }
    static ActionParameters Received(const IPCMessage& message) {
        ActionParameters parameters;
        parameters.Set(message.paramName, wxString::FromUTF8(message.paramValue));
        return parameters;
    }
    std::string Table() { return Sql("SELECT id,Unit,Path,Server FROM TABULO_NETWORK_DRIVES;"); }

    std::vector<std::shared_ptr<ModuleDependencies>> dependencies;
    ActionPerformerBase::ActionMap map;
};

TEST_F(NetworkDrivesTest, WithTheRelayOffTheServiceAsksEverySessionInOrder) {
    auto user = Make(USER_MODE);
    Run(32001);
    EXPECT_TRUE(communication->IpcSent().empty());

    map.clear();
    auto service = Make(SERVICE_MODE);
    Run(32001);
    EXPECT_EQ(FindLogLines(root.LogFile(), "There are no users available to receive IPC message").at(0).level, "ERR");
    communication->SetUsers({{502, IPCSessionData()}, {7, IPCSessionData()}});
    ActionParameters withDrive;
    withDrive.Set<wxString>("getNetworkDrives", wxString(Serialize(Drive("Z:", "//a/b", "a"))));
    for (const auto& parameters : {ActionParameters(), withDrive}) Run(32001, parameters);
    EXPECT_EQ(Logged("There are no Network Mapped Drives to report."), 3u);
    const IPCMessage request(1, 1067, "requestNetworkDrives", "requestNetworkDrives");
    const std::vector<std::pair<IPCMessage, unsigned long long>> expected{
        {request, 7}, {request, 502}, {request, 7}, {request, 502}};
    EXPECT_EQ(communication->IpcSent(), expected);
    EXPECT_EQ(Table(), "");
}

TEST_F(NetworkDrivesTest, TheUserProcessSendsTheTruncationFirstThenOneMessagePerDrive) {
    auto relay = Make<EnabledRelay>(USER_MODE);
    Run(32001);  // the drive query of this platform answers an empty list
    const IPCMessage truncate(1, 1066, "truncateNetDrivesTable", "truncateNetDrivesTable");
    ASSERT_EQ(communication->IpcSent(), (std::vector<std::pair<IPCMessage, unsigned long long>>{{truncate, SERVICE}}));

    relay->SendInfoToCore({Drive("Z:", "//server/share", "server"), Drive("Y:", "//server/share", "server")});
    const auto sent = communication->IpcSent();
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t index = 1; index < sent.size(); ++index) {
        EXPECT_EQ(sent[index].second, SERVICE);
        EXPECT_EQ(sent[index].first.productCode, 1);
        EXPECT_EQ(sent[index].first.actionCode, 32001);
        EXPECT_EQ(sent[index].first.paramName, "getNetworkDrives");
        EXPECT_EQ(Deserialize<NetworkDriveInfo>(sent[index].first.paramValue).id, 8312675648021441307ULL);
    }

    // The service stores what the user process sent: one row per message, the same id for one path.
    map.clear();
    auto service = Make<EnabledRelay>(SERVICE_MODE);
    for (std::size_t index = 1; index < sent.size(); ++index) Run(32001, Received(sent[index].first));
    EXPECT_EQ(Table(), "8312675648021441307|Z:|//server/share|server\n8312675648021441307|Y:|//server/share|server");
    Run(1066, Received(sent[0].first));
    EXPECT_EQ(Table(), "");
}

TEST_F(NetworkDrivesTest, MessagesWithoutTheirParameterAreRefused) {
    auto service = Make<EnabledRelay>(SERVICE_MODE);
    Run(32001, Received(IPCMessage(1, 32001, "getNetworkDrives", Serialize(Drive("Z:", "//s/x", "s", 9)))));
    Run(1066);
    EXPECT_EQ(Table(), "9|Z:|//s/x|s");
    map.clear();
    auto user = Make(USER_MODE);
    Run(1067);
    EXPECT_EQ(Logged("Wrong IPC message received"), 2u);
    Run(1067, Received(IPCMessage(1, 1067, "requestNetworkDrives", "requestNetworkDrives")));
    EXPECT_EQ(Logged("IPC Received message"), 1u);
    EXPECT_TRUE(communication->IpcSent().empty());
    Run(1065);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Not implemented for this SO").at(0).level, "INF");
}

TEST_F(NetworkDrivesTest, ValuesThatAreNotWholeArchivesLeaveTheActionAndStoreNothing) {
    auto service = Make<EnabledRelay>(SERVICE_MODE);
    const std::string good = Serialize(Drive("Z:", "//server/share", "server", 5));
    struct Case {
        const char* name;
        std::string value;
    };
    std::string hugeLength = good;
    hugeLength.replace(hugeLength.find("2 Z:"), 1, "18446744073709551000");
    // Boost's own reader would take this last text as cut short without an error.
    std::string lastBeyond = good;
    lastBeyond.replace(lastBeyond.find("6 server"), 1, "100000");
    const Case cases[] = {
        {"garbage", "not an archive"},
        {"empty", ""},
        {"cut in the last text", good.substr(0, good.size() - 4)},
        {"cut after the header", good.substr(0, 30)},
        {"declared text longer than the value", hugeLength},
        {"declared last text longer than the value", lastBeyond},
        {"longer than an IPC value", good + std::string(TEXT_ARCHIVE_MAX_LENGTH, ' ')},
    };
    for (const auto& c : cases) {
        ActionParameters parameters;
        parameters.Set<wxString>("getNetworkDrives", wxString::FromUTF8(c.value));
        EXPECT_ANY_THROW(Run(32001, parameters)) << c.name;
    }
    EXPECT_EQ(Table(), "");
    Run(32001, Received(IPCMessage(1, 32001, "getNetworkDrives", good)));
    EXPECT_EQ(Table(), "5|Z:|//server/share|server");
}

TEST(NetworkDriveHashTest, FollowsTheFixedSteps) {
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"", 0},
        {"a", 4411302800239041983ULL},
        {"//server/share", 8312675648021441307ULL},
        {"\xc3\xa9", 18166276278496758264ULL},  // "é": bytes above 127 count as negative
    };
    for (const auto& [text, hash] : cases) EXPECT_EQ(hashCodeFromString(text), hash) << text;
}

TEST(NetworkDriveInfoTest, FormsAndIdentity) {
    const auto drive = Drive("Z:", "//server/share", "server", 77);
    const json::JSON value = drive;
    EXPECT_EQ(value.strUgly(), R"({"path":"//server/share","server":"server","unit":"Z:"})");
    const boost::property_tree::ptree tree = drive;
    EXPECT_EQ(tree.get<std::uint64_t>("id"), 77u);
    const NetworkDriveInfo read(tree);
    EXPECT_EQ(read.id, 0u);
    EXPECT_EQ(read, drive);  // the id is not compared
    EXPECT_NE(Drive("Z:", "//server/other", "server"), drive);
    EXPECT_TRUE(Drive("Z:", "//elsewhere", "x").HasSameKey(drive));
    EXPECT_FALSE(Drive("Y:", "//server/share", "server").HasSameKey(drive));
    EXPECT_EQ(NetworkDriveInfo(boost::property_tree::ptree()), Drive("", "", ""));
}

TEST(NetworkDriveInfoTest, TheArchiveSurvivesARoundTripInBothReaders) {
    const auto drive = Drive("Z: with blanks", "//server/share name\n", "", 18446744073709551615ULL);
    const std::string text = Serialize(drive);
    const auto read = Deserialize<NetworkDriveInfo>(text);
    EXPECT_EQ(read.id, drive.id);
    EXPECT_EQ(read.unit, drive.unit);
    EXPECT_EQ(read.path, drive.path);
    EXPECT_EQ(read.server, drive.server);
    std::stringstream stream(text);
    EXPECT_EQ(Deserialize<NetworkDriveInfo>(stream).path, drive.path);
    // A reader of Boost's plain text archive reads the same text.
    std::istringstream plain(text);
    boost::archive::text_iarchive archive(plain);
    NetworkDriveInfo other;
    archive >> other;
    EXPECT_EQ(other.id, drive.id);
    EXPECT_EQ(other.path, drive.path);
}

}  // namespace
