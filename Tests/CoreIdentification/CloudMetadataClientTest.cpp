#include "CORE/IdentificationSystem/Private/FirstInventory/CloudMetadataClient.h"
#include "Tests/CoreIdentification/CollectorSupport.h"
#include "Tests/Support/ManagementServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::SetupInfo;
using Korvel::CORE::CloudMetadataClient;
using nlohmann::json;

constexpr const char* TOKEN = "AQAEAtoken-secret-123==";

struct Machine {
    std::string manufacturer;
    std::string product;
    std::string version;
    std::string uuid;
    std::string boardManufacturer;
    std::string tag;
};

SetupInfo SetupOf(const Machine& m) {
    SetupInfo setup;
    setup.system.manufacturer = m.manufacturer;
    setup.system.product = m.product;
    setup.system.version = m.version;
    setup.system.id = wxString::FromUTF8(m.uuid);
    setup.baseBoard.manufacturer = m.boardManufacturer;
    setup.baseBoard.tag = m.tag;
    return setup;
}

/// One request the stand-in must have seen: method, target, and a header it must carry (with its
/// value) or lack (value none).
struct Request {
    std::string method;
    std::string target;
    std::string header;
    std::optional<std::string> value;
};

std::optional<std::string> HeaderOf(const json& request, const std::string& name) {
    for (const auto& pair : request["headers"])
        if (strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0) return pair[1].get<std::string>();
    return std::nullopt;
}

json Scenario() {
    std::ifstream in(FixturePath("../Peers/scenarios/cloud_metadata.json"));
    return json::parse(in);
}

/// A port of 127.0.0.1 on which nothing listens.
std::string ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return std::to_string(ntohs(address.sin_port));
}

class CloudMetadataClientTest : public testing::Test {
protected:
    CloudMetadataClientTest() { LogAtLevel(7); }
    TestRoot root;
};

TEST_F(CloudMetadataClientTest, TheProviderDecidesTheLookup) {
    const std::string ok = " i-0123\n";
    const struct {
        const char* name;
        Machine machine;
        json routes;  // routes that replace the scenario's
        const char* id;
        std::vector<Request> requests;
        std::vector<std::string> logged;  // "LVL: text" beginnings
    } cases[] = {
        {"AWS with the id as asset tag", {"Amazon EC2", "", "", "", "", "i-0abc"}, {}, "i-0abc", {}, {}},
        {"AWS without a tag: token, then the id with it",
         {"Amazon EC2", "", "", "", "", ""},
         {},
         "i-0123",
         {{"PUT", "/latest/api/token", "X-aws-ec2-metadata-token-ttl-seconds", "60"},
          {"GET", "/latest/meta-data/instance-id", "X-aws-ec2-metadata-token", TOKEN}},
         {}},
        {"AWS named by the baseboard, a tag that is no id",
         {"Other", "", "", "", "Amazon EC2", "I-lower"},
         {},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}}, {"GET", "/latest/meta-data/instance-id", "", {}}},
         {}},
        {"a refused token (403): the id without it",
         {"Amazon EC2", "", "", "", "", ""},
         {{"PUT /latest/api/token", {{"status", 403}, {"text", "Forbidden"}}}},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}},
          {"GET", "/latest/meta-data/instance-id", "X-aws-ec2-metadata-token", {}}},
         {"DBG: AWS IMDSv2 token not available, using IMDSv1: no 200 HTTP status code"}},
        {"a refused token (405)",
         {"Amazon EC2", "", "", "", "", ""},
         {{"PUT /latest/api/token", {{"status", 405}}}},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}},
          {"GET", "/latest/meta-data/instance-id", "X-aws-ec2-metadata-token", {}}},
         {"DBG: AWS IMDSv2 token not available, using IMDSv1"}},
        {"a token that would end its header line",
         {"Amazon EC2", "", "", "", "", ""},
         {{"PUT /latest/api/token", {{"text", "abc\r\nX-Injected: 1"}}}},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}},
          {"GET", "/latest/meta-data/instance-id", "X-aws-ec2-metadata-token", {}}},
         {"DBG: AWS IMDSv2 token not available, using IMDSv1"}},
        {"an error page with 200",
         {"Amazon EC2", "", "", "", "", ""},
         {{"GET /latest/meta-data/instance-id", {{"text", "<html><body>Not here</body></html>"}}}},
         "",
         {{"PUT", "/latest/api/token", "", {}}, {"GET", "/latest/meta-data/instance-id", "", {}}},
         {"WRN: AWS IMDS response is not an instance-id"}},
        {"Xen with the marker in the version",
         {"Xen", "", "4.11.AMAZON", "", "", ""},
         {},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}}, {"GET", "/latest/meta-data/instance-id", "", {}}},
         {}},
        {"Xen with an ec2 UUID",
         {"Xen", "", "4.2", "ec2e1916-9099-7caf-fd21-012345abcdef", "", ""},
         {},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}}, {"GET", "/latest/meta-data/instance-id", "", {}}},
         {}},
        {"Xen with the UUID's first group reversed",
         {"Xen", "", "4.2", "45E12AEC-DCD1-B213-94ED-012345ABCDEF", "", ""},
         {},
         "i-0123",
         {{"PUT", "/latest/api/token", "", {}}, {"GET", "/latest/meta-data/instance-id", "", {}}},
         {}},
        {"Xen without either sign", {"Xen", "", "4.2", "1234ABCD-0000", "", ""}, {}, "", {}, {}},
        {"Azure: the UUID",
         {"Microsoft Corporation", "Virtual Machine", "", "8F2C4D1A-0000-4000-8000-00155D012345", "", ""},
         {},
         "8F2C4D1A-0000-4000-8000-00155D012345",
         {},
         {}},
        {"Microsoft, not a virtual machine", {"Microsoft Corporation", "Surface Pro", "", "U", "", ""}, {}, "", {}, {}},
        {"Google",
         {"Google", "Google Compute Engine", "", "", "", ""},
         {},
         "1234",
         {{"GET", "/computeMetadata/v1/instance/id", "Metadata-Flavor", "Google"}},
         {}},
        {"Google answering 500",
         {"Google", "", "", "", "", ""},
         {{"GET /computeMetadata/v1/instance/id", {{"status", 500}}}},
         "",
         {{"GET", "/computeMetadata/v1/instance/id", "", {}}},
         {"WRN: Error getting GCP instance-id: no 200 HTTP status code"}},
        {"a Mac", {"Apple Inc.", "MacBookPro18,3", "1.0", "6A1B2C3D", "Apple Inc.", ""}, {}, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot own;
        LogAtLevel(7);
        json scenario = Scenario();
        for (const auto& [key, answer] : c.routes.items()) scenario["routes"][key] = answer;
        ManagementServer::Options options;
        options.folder = own.Root() / "peer";
        options.scenario = scenario;
        const ManagementServer server(options);
        const CloudMetadataClient::Endpoint endpoint{"127.0.0.1", std::to_string(server.Port())};
        const CloudMetadataClient client(endpoint, endpoint, std::chrono::seconds(10));

        EXPECT_EQ(client.GetCloudId(SetupOf(c.machine)), c.id);

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), c.requests.size());
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto& expected = c.requests[i];
            EXPECT_EQ(requests[i]["method"], expected.method);
            EXPECT_EQ(requests[i]["target"], expected.target);
            if (!expected.header.empty()) {
                EXPECT_EQ(HeaderOf(requests[i], expected.header), expected.value) << expected.header;
            }
            // Nothing a metadata answer holds ever becomes a header line of its own.
            EXPECT_EQ(HeaderOf(requests[i], "X-Injected"), std::nullopt);
        }
        for (const auto& line : c.logged) {
            const auto colon = line.find(": ");
            const auto found = LoggedLines(own, line.substr(colon + 2));
            ASSERT_EQ(found.size(), 1u) << line;
            EXPECT_EQ(found[0].substr(0, 4), line.substr(0, 4));
        }
        if (c.requests.empty() && c.logged.empty()) {
            // Nothing looked up: no message of the lookup either.
            EXPECT_TRUE(LoggedLines(own, "cloud id").empty());
            EXPECT_TRUE(LoggedLines(own, "instance-id").empty());
        }
        // The token is never written to the log.
        for (const auto& line : ReadLogLines(own.LogFile())) EXPECT_EQ(line.find(TOKEN), std::string::npos) << line;
    }
}

TEST_F(CloudMetadataClientTest, FailuresGiveTheEmptyId) {
    const SetupInfo aws = SetupOf({"Amazon EC2", "", "", "", "", ""});
    {
        SCOPED_TRACE("a closed port");
        const CloudMetadataClient::Endpoint closed{"127.0.0.1", ClosedPort()};
        EXPECT_EQ(CloudMetadataClient(closed, closed).GetCloudId(aws), "");
        const auto lines = LoggedLines(root, "Error getting AWS instance-id from IMDS: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, 4), "WRN:");
    }
    {
        SCOPED_TRACE("a silent stand-in: the token request runs out of time, no second request");
        TestRoot own;
        LogAtLevel(7);
        json scenario = Scenario();
        scenario["routes"]["PUT /latest/api/token"] = {{"delay", 5}, {"close", true}};
        ManagementServer::Options options;
        options.folder = own.Root() / "peer";
        options.scenario = scenario;
        const ManagementServer server(options);
        const CloudMetadataClient::Endpoint endpoint{"127.0.0.1", std::to_string(server.Port())};
        EXPECT_EQ(CloudMetadataClient(endpoint, endpoint, std::chrono::milliseconds(300)).GetCloudId(aws), "");
        EXPECT_EQ(LoggedLines(own, "Http operation timeout").size(), 1u);
        EXPECT_EQ(LoggedLines(own, "Error getting AWS instance-id from IMDS: ").size(), 1u);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(CloudMetadataClientTest, TheDefaultAddressesAreRefusedBeforeAnyLookup) {
    const struct {
        const char* manufacturer;
        const char* host;
        const char* error;
    } cases[] = {
        {"Amazon EC2", CloudMetadataClient::AWS_DEFAULT_HOST, "Error getting AWS instance-id from IMDS: "},
        {"Google", CloudMetadataClient::GCP_DEFAULT_HOST, "Error getting GCP instance-id: "},
    };
    EXPECT_EQ(std::string(CloudMetadataClient::AWS_DEFAULT_HOST), "169.254.169.254");
    EXPECT_EQ(std::string(CloudMetadataClient::GCP_DEFAULT_HOST), "metadata.google.internal");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manufacturer);
        TestRoot own;
        LogAtLevel(7);
        EXPECT_EQ(CloudMetadataClient().GetCloudId(SetupOf({c.manufacturer, "", "", "", "", ""})), "");
        const auto lines = ReadLogLines(own.LogFile());
        const std::string refusal =
            std::string("Destination ") + c.host + " refused: test builds connect to loopback only";
        std::size_t guard = lines.size(), error = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (guard == lines.size() && lines[i].find(refusal) != std::string::npos) guard = i;
            if (error == lines.size() && lines[i].find(c.error) != std::string::npos) error = i;
            // No name was resolved and no connection begun.
            EXPECT_EQ(lines[i].find("Resolving"), std::string::npos) << lines[i];
        }
        ASSERT_LT(guard, lines.size());
        EXPECT_NE(lines[guard].find("ERR"), std::string::npos);
        ASSERT_LT(error, lines.size());
        EXPECT_LT(guard, error);
    }
}

}  // namespace
