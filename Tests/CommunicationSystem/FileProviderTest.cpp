#include "CORE/CommunicationSystem/Client/FileProvider.h"
#include "CORE/CommunicationSystem/Client/GeneratorDownloadUrl.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"

#include <sys/stat.h>

using Korvel::Common::DownloadFileRequestInfo;
using Korvel::Common::DownloadFileType;
using Korvel::CORE::FileProvider;
using Korvel::CORE::GeneratorDownloadUrl;
using Korvel::Testing::ClientManagerFixture;
using Korvel::Testing::ManagementServer;
using Korvel::Testing::RunProgram;
using Korvel::Testing::WriteFile;
using Json = nlohmann::json;

namespace file_provider_test {

const std::string DATE = "Fri, 02 Jan 2026 03:04:05 GMT";

Json Head(const std::string& size) {
    return {{"headers",
             {{"Content-Disposition",
               "attachment; filename=\"x\"; size=" + size + "; modification-date=\"" + DATE + "\""}}}};
}
Json Body(const std::string& text, const std::string& name) {
    return {{"text", text}, {"headers", {{"Content-Disposition", "attachment; filename=\"" + name + "\""}}}};
}

class Downloads : public ClientManagerFixture {
protected:
    // The provider over a client manager whose node is a stand-in with these routes.
    FileProvider& Provider(const Json& routes) {
        node = &Node(routes);
        Manager(std::vector<std::string>{NodeUrl(*node)});
        shared = std::shared_ptr<Korvel::CORE::ClientManager>(std::move(manager));
        provider = std::make_unique<FileProvider>(nullptr, shared, database);
        return *provider;
    }
    std::size_t Heads() const {
        std::size_t heads = 0;
        for (const auto& request : node->Requests())
            if (request.at("method") == "HEAD") ++heads;
        return heads;
    }
    std::string Folder(const std::string& name) const { return (root.Root() / "downloads" / name).string(); }
    static std::string Sha256Sum(const std::string& file) {
        std::string output;
        EXPECT_EQ(RunProgram({"/usr/bin/sha256sum", file}, &output), 0);
        return output.substr(0, 64);
    }

    ManagementServer* node = nullptr;
    std::shared_ptr<Korvel::CORE::ClientManager> shared;
    std::unique_ptr<FileProvider> provider;
};

TEST_F(Downloads, AddressesComeFromTheNodeTheAgentUpdatePathOrTheKontrelSettings) {
    Manager(std::vector<std::string>{"https://node.test/conserver/CommunicationNodeV2/"});
    shared = std::shared_ptr<Korvel::CORE::ClientManager>(std::move(manager));
    struct Case {
        const char* name;
        std::int32_t type;
        std::optional<std::string> kontrelRow;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"package", 0, std::nullopt, "https://node.test/conserver/CommunicationNodeV2/Package/17"},
        {"profile", 2, std::nullopt, "https://node.test/conserver/CommunicationNodeV2/AgentProfile/17"},
        {"agent update", 7, std::nullopt,
         "https://node.test/conserver/api/agentupdate/com.korvelware.dexmon.agent.mac"},
        {"kontrel", 6, "https://kontrel.test/get/agent.pkg", "https://kontrel.test/get/agent.pkg"},
        {"kontrel without settings", 6, std::nullopt, std::nullopt},
        {"kontrel address not a URI", 6, "https://kontrel.test:1:2/agent", std::nullopt},
        {"no type", -1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("delete from KONTREL_DATA_TABLE");
        if (c.kontrelRow) Sql("insert into KONTREL_DATA_TABLE values (1, 0, '" + *c.kontrelRow + "')");
        DownloadFileRequestInfo request;
        request.type = static_cast<DownloadFileType>(c.type);
        request.id = 17;
        const auto address = GeneratorDownloadUrl(shared).GetDownloadUrl(request);
        ASSERT_EQ(address.has_value(), c.expected.has_value());
        if (!address) continue;
        EXPECT_EQ(address->url, *c.expected);
        EXPECT_EQ(address->tenantAlias, std::optional<std::string>(""));
    }
    EXPECT_EQ(LogCount("It is not possible to access Kontrel information"), 1u);
    EXPECT_EQ(LogCount("Invalid url https://kontrel.test:1:2/agent"), 1u);

    // Without a node nothing has an address, the Kontrel settings included.
    Sql("insert into KONTREL_DATA_TABLE values (1, 1, 'https://kontrel.test/a')");
    shared = std::make_shared<Korvel::CORE::ClientManager>(
        database, nullptr, identity, [] { return false; }, loader, pacing);
    for (std::int32_t type : {0, 6, 7}) {
        DownloadFileRequestInfo request;
        request.type = static_cast<DownloadFileType>(type);
        EXPECT_FALSE(GeneratorDownloadUrl(shared).GetDownloadUrl(request).has_value()) << type;
    }
    EXPECT_EQ(LogCount("It is not possible to obtain the url of the agent installer"), 1u);
    std::weak_ptr<Korvel::CORE::IClientManager> gone;
    DownloadFileRequestInfo request;
    request.type = DownloadFileType::Package;
    EXPECT_FALSE(GeneratorDownloadUrl(gone).GetDownloadUrl(request).has_value());
    EXPECT_EQ(LogCount("Can not to access the information of the communications node"), 1u);
}

TEST_F(Downloads, APackageIsCheckedAgainstItsExpectedSizeWithoutAskingTheNode) {
    struct Case {
        const char* name;
        std::uint64_t expected;
        bool passes;
    };
    const std::vector<Case> cases = {{"equal", 10, true}, {"differs", 11, false}, {"zero", 0, true}};
    auto& files = Provider(Json{{"GET /CommunicationNodeV2/Package/17", Body("0123456789", "pkg.zip")}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = Folder(c.name);
        const auto result = files.DownloadPackageSync(17, folder, 1, c.expected);
        EXPECT_EQ(result != nullptr, c.passes);
        EXPECT_EQ(std::filesystem::exists(folder + "/pkg.zip"), c.passes) << "a failed package is deleted";
        if (result) {
            EXPECT_EQ(result->path, folder + "/pkg.zip");
            EXPECT_EQ(result->sha256, Sha256Sum(result->path));
        }
    }
    EXPECT_EQ(Heads(), 0u);
    EXPECT_EQ(LogCount("Downloaded file missmatch: file size reported by server (11 bytes) and file size downloaded "
                       "(10 bytes). File name is " +
                       Folder("differs") + "/pkg.zip"),
              1u);
    EXPECT_EQ(LogCount("Expected file size is 0 for file "), 1u);
}

TEST_F(Downloads, WithoutAnExpectedSizeTheNodesLengthDecides) {
    struct Case {
        const char* name;
        std::string reported;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"equal", "10", true}, {"zero skips", "0", true}, {"differs", "12", false}, {"not a number", "x", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& files = Provider(Json{{"GET /CommunicationNodeV2/Package/17", Body("0123456789", "pkg.zip")},
                                    {"HEAD /CommunicationNodeV2/Package/17", Head(c.reported)}});
        const auto folder = Folder(c.name);
        EXPECT_EQ(files.DownloadPackageSync(17, folder, 1) != nullptr, c.passes);
        EXPECT_EQ(std::filesystem::exists(folder + "/pkg.zip"), c.passes);
        EXPECT_EQ(Heads(), 1u);
    }
    EXPECT_EQ(LogCount("Cannot retrieve file information..."), 1u) << "an unreadable HEAD answer is no information";
}

TEST_F(Downloads, FailedCatalogsAndInstallersOfTheUpdatePathStayOnDisk) {
    auto& files =
        Provider(Json{{"GET /CommunicationNodeV2/Catalog/4", Body("catalog", "catalog.xml")},
                      {"HEAD /CommunicationNodeV2/Catalog/4", Head("99")},
                      {"GET /CommunicationNodeV2/AgentInstaller/5", Body("installer", "agent.pkg")},
                      {"HEAD /CommunicationNodeV2/AgentInstaller/5", Head("98")},
                      {"GET /api/agentupdate/com.korvelware.dexmon.agent.mac", Body("update", "update.pkg")}});
    EXPECT_EQ(files.DownloadCatalogSync(4, Folder("c"), 1), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Folder("c") + "/catalog.xml"));
    EXPECT_EQ(files.DownloadAgentInstallerSync(5, Folder("i"), 1), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Folder("i") + "/agent.pkg"));
    const auto update = files.DownloadAgentInstallerByRenovaSync(7, Folder("u"), 1);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->sha256, Sha256Sum(Folder("u") + "/update.pkg"));
    EXPECT_EQ(LogCount("Agent installer was Downloaded successfully: " + Folder("u") + "/update.pkg"), 1u);
}

TEST_F(Downloads, TextsMustHaveTheNodesLengthExactly) {
    struct Case {
        const char* name;
        std::string reported;
        bool passes;
    };
    const std::vector<Case> cases = {{"equal", "7", true}, {"differs", "8", false}, {"zero", "0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& files = Provider(Json{{"GET /CommunicationNodeV2/AgentProfile/3", {{"text", "profile"}}},
                                    {"HEAD /CommunicationNodeV2/AgentProfile/3", Head(c.reported)},
                                    {"GET /CommunicationNodeV2/Gateway/3", {{"text", "profile"}}},
                                    {"HEAD /CommunicationNodeV2/Gateway/3", Head(c.reported)}});
        const auto profile = files.DownloadConfigurationString(3);
        const auto gateways = files.DownloadGatewaysString(3);
        EXPECT_EQ(profile != nullptr, c.passes);
        EXPECT_EQ(gateways != nullptr, c.passes);
        if (profile) {
            EXPECT_EQ(*profile, "profile");
        }
    }
    EXPECT_EQ(LogCount("Configuration file missmatch: file size reported by server (8 bytes) and file size downloaded "
                       "(7 bytes)."),
              2u);
}

TEST_F(Downloads, MissingFoldersAreCreatedOwnerOnlyOrTheDownloadIsRefused) {
    auto& files = Provider(Json{{"GET /CommunicationNodeV2/Package/17", Body("0123456789", "pkg.zip")}});
    const auto deep = root.Root() / "a" / "b" / "c";
    ASSERT_NE(files.DownloadPackageSync(17, deep.string(), 1, 10), nullptr);
    for (const auto& folder : {root.Root() / "a", root.Root() / "a" / "b", deep}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    WriteFile(root.Root() / "blocked", "a file where a folder must go");
    EXPECT_EQ(files.DownloadPackageSync(17, (root.Root() / "blocked" / "sub").string(), 1, 10), nullptr);
    EXPECT_EQ(
        LogCount("Can't create the required directories in download " + (root.Root() / "blocked" / "sub").string()),
        1u);
    EXPECT_EQ(RequestsTo(*node, "/Package/17").size(), 1u) << "no download without its folder";
}

TEST_F(Downloads, AnExpectedDigestMustMatch) {
    auto& files = Provider(Json{{"GET /CommunicationNodeV2/Package/17", Body("0123456789", "pkg.zip")}});
    const std::string digest = "84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882";
    const auto good = files.DownloadPackageSync(
        17, Folder("good"), 1, 10, std::string("84D89877F0D4041EFB6BF91A16F0248F2FD573E6AF05C19F96BEDB9F882F7882"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->sha256, digest);
    EXPECT_EQ(Sha256Sum(good->path), digest);
    EXPECT_EQ(files.DownloadPackageSync(17, Folder("bad"), 1, 10, std::string(64, '0')), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Folder("bad") + "/pkg.zip"));
    EXPECT_EQ(LogCount("Downloaded file digest mismatch: "), 1u);
}

}  // namespace file_provider_test
