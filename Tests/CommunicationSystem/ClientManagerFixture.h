#pragma once

#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/DataAccess/ServerData.h"
#include "CORE/Business/ConfigurationEncryptor.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/CommunicationSystem/Client/ClientManager.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakeIdentificationSystem.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/ManagementServer.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/SmallFileSystem.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A loopback port nobody listens on (bound, then closed), for a node that refuses connections.
inline unsigned short ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

/// A client manager over a real agent database and "agent.config" in its own test root, with the
/// recording identification fake, its own pacing lock and node state, and stand-in nodes.
class ClientManagerFixture : public ::testing::Test {
protected:
    using Json = nlohmann::json;

    ClientManagerFixture() : ClientManagerFixture(0) {}
    /// With `dataBytes`, the data folder, and so the database, is on a file system of that size of its own.
    explicit ClientManagerFixture(std::size_t dataBytes)
        : dataDisk(dataBytes > 0 ? std::make_optional<SmallFileSystem>(root.ServiceDir("data"), dataBytes)
                                 : std::nullopt) {
        TrustTestCa();
        EXPECT_TRUE(database->Open());
        EXPECT_TRUE(Korvel::Common::V2::DataBaseSchema::CreateTables());
    }

    /// A stand-in node over TLS with these routes (the default scenario without).
    ManagementServer& Node(std::optional<Json> routes = std::nullopt) {
        ManagementServer::Options options;
        options.folder = root.Root() / ("node-" + std::to_string(++nodeCount));
        if (routes) options.scenario = Json{{"routes", *routes}};
        options.tls = true;
        nodes.push_back(std::make_unique<ManagementServer>(options));
        return *nodes.back();
    }
    static std::string NodeUrl(const ManagementServer& node) { return node.Url("/conserver"); }

    /// Writes "agent.config" naming the URLs, in this order.
    void WriteAgentConfig(const std::vector<std::string>& urls) {
        std::string list;
        for (const auto& url : urls) list += "<url>" + url + "</url>";
        WriteFile(root.Bin() / "agent.config",
                  R"(<?xml version="1.0" encoding="utf-8"?><Configuration><communication port="8080" )"
                  R"(registerPeriod="7"><serverAddress>)" +
                      list + R"(</serverAddress></communication><profile id="42"/></Configuration>)");
    }

    Korvel::Common::CommunicationsInfo Settings(const std::vector<std::string>& urls) {
        Korvel::Common::CommunicationsInfo settings;
        settings.port = 8080;
        for (const auto& url : urls) settings.serverAddress.push(url);
        return settings;
    }

    /// The real communication facade of the service over this database and identity, with a new stand-in
    /// node of these routes as its only node (`facadeNode`) and its file provider started.
    std::shared_ptr<CORE::CommunicationSystem> FileProviderFacade(const Json& routes) {
        auto& node = Node(routes);
        facadeNode = &node;
        WriteAgentConfig({NodeUrl(node)});
        auto facade = std::make_shared<CORE::CommunicationSystem>(database, Korvel::Common::SERVICE_MODE, identity);
        facade->Set(Settings({NodeUrl(node)}));
        facade->StartFileProvider();
        return facade;
    }

    /// The manager, with the node list set (and "agent.config" written) when given.
    CORE::ClientManager& Manager(const std::optional<std::vector<std::string>>& urls = std::nullopt) {
        if (urls) {
            // As at the service's start: the configuration is loaded before the first registration.
            WriteAgentConfig(*urls);
            CORE::ConfigurationManager(database, std::nullopt);
        }
        manager = std::make_unique<CORE::ClientManager>(
            database, [this](const CORE::RegisterResponse& answer) { answers.push_back(answer); }, identity,
            [this] { return started; }, loader, pacing);
        if (urls) manager->Set(Settings(*urls));
        return *manager;
    }

    std::vector<std::string> NodeList() const {
        const auto values = manager->GetSettings().serverAddress.Values();
        return {values.begin(), values.end()};
    }
    std::size_t LogCount(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }
    std::string Sql(const std::string& sql) { return Sqlite3(v2.path, sql); }
    std::string DecryptedConfig() {
        auto text = CORE::ConfigurationEncryptor().Decrypt(root.Bin() / "agent.config");
        return text.substr(0, text.find('\0'));
    }
    static std::vector<Json> RequestsTo(const ManagementServer& node, const std::string& suffix) {
        std::vector<Json> found;
        for (const auto& request : node.Requests()) {
            const std::string target = request.at("target");
            if (target.size() >= suffix.size() &&
                target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(request);
        }
        return found;
    }

    TestRoot root;
    int logging = (LogAtLevel(7), 0);
    std::optional<SmallFileSystem> dataDisk;
    OpenDataBaseV2 v2{root};
    std::shared_ptr<CORE::DataBase> database = std::make_shared<CORE::DataBase>(v2.path.string());
    std::shared_ptr<FakeIdentificationSystem> identity = std::make_shared<FakeIdentificationSystem>();
    std::shared_ptr<Korvel::Common::TimedMutexInfo> pacing =
        std::make_shared<Korvel::Common::TimedMutexInfo>(std::chrono::milliseconds(15000));
    std::shared_ptr<Korvel::Common::CommunicationLoader> loader = std::make_shared<Korvel::Common::CommunicationLoader>(
        std::make_shared<Korvel::Common::V2::ServerData>(), pacing);
    bool started = false;
    std::vector<CORE::RegisterResponse> answers;
    std::vector<std::unique_ptr<ManagementServer>> nodes;
    int nodeCount = 0;
    std::unique_ptr<CORE::ClientManager> manager;
    /// The node of the last FileProviderFacade.
    ManagementServer* facadeNode = nullptr;
};

}  // namespace Korvel::Testing
