#include "Base/Common/Security/Base64.h"
#include "CORE/Business/ConfigurationEncryptor.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/Core/CoreFactory.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using namespace Korvel::CORE;
using namespace Korvel::Testing;

namespace {

std::string PlainConfig(const std::string& urls, const std::string& port = "8080", bool profile = true) {
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           R"(<Configuration><communication port=")" +
           port + R"(" registerPeriod="7"><serverAddress>)" + urls + "</serverAddress></communication>" +
           (profile ? R"(<profile id="42"/>)" : "") + "</Configuration>";
}

const std::string TWO_URLS = "<url>https://Node.Example/conserver</url><url>https://second.test/conserver</url>";

std::vector<std::string> Urls(const Korvel::Common::AgentConfigurationInfo& configuration) {
    const auto& values = configuration.communication.serverAddress.Values();
    return {values.begin(), values.end()};
}

std::filesystem::perms Mode(const std::filesystem::path& file) {
    return std::filesystem::status(file).permissions() & std::filesystem::perms::all;
}

class ConfigurationManagerTest : public ::testing::Test {
protected:
    ConfigurationManagerTest() {
        EXPECT_TRUE(database->Open());
        WriteFile(config, PlainConfig(TWO_URLS));
    }

    std::unique_ptr<ConfigurationManager> Make() {
        return std::make_unique<ConfigurationManager>(database, std::nullopt);
    }
    std::string Sql(const std::string& sql) { return Sqlite3(v2.path, sql); }
    std::string Stored(const std::string& name) {
        return Sql("select value from CONFIGURATION_MANAGER where name='" + name + "'");
    }
    std::size_t LogCount(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }
    std::string Md5(const std::filesystem::path& file) {
        std::string output;
        EXPECT_EQ(RunProgram({"/usr/bin/md5sum", file.string()}, &output), 0);
        return output.substr(0, 32);
    }
    std::string DecryptedConfig() {
        auto text = ConfigurationEncryptor().Decrypt(root.Bin() / "agent.config");
        return text.substr(0, text.find('\0'));
    }

    TestRoot root;
    int logging = (LogAtLevel(5), 0);
    OpenDataBaseV2 v2{root};
    std::shared_ptr<Korvel::CORE::DataBase> database = std::make_shared<Korvel::CORE::DataBase>(v2.path.string());
    std::filesystem::path config = root.Bin() / "agent.config";
    std::filesystem::path backup = root.Bin() / "agent.config.bak";
    std::filesystem::path userCopy = root.Bin() / "agent_config.bin";
};

TEST_F(ConfigurationManagerTest, FirstStartEncryptsTheFileAndSeedsTheDatabase) {
    ASSERT_TRUE(ConfigurationManager::ExistConfiguration());
    const auto manager = Make();
    const auto copy = manager->GetCopy();
    EXPECT_EQ(copy.communication.port, 8080);
    EXPECT_EQ(copy.communication.registerPeriod, std::chrono::minutes(7));
    EXPECT_EQ(copy.profile, 42u);
    EXPECT_EQ(Urls(copy),
              (std::vector<std::string>{"https://Node.Example/conserver", "https://second.test/conserver"}));

    const std::string stored = ReadFile(config);
    EXPECT_NE(stored.rfind("<?xml", 0), 0u);
    EXPECT_EQ(Mode(config), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(backup), stored);
    EXPECT_EQ(Mode(backup), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Stored("FILE_CONFIGURATION_HASH"), Md5(config));
    EXPECT_EQ(Sql("select count(*) from CONFIGURATION_MANAGER where name='CORE_CURRENT_PROFILE_ID'"), "0");
    EXPECT_NE(DecryptedConfig().find("<profile id=\"42\"/>"), std::string::npos);
    EXPECT_EQ(manager->GetRaw(), Stored("MAIN_CONFIGURATION"));
    EXPECT_FALSE(manager->GetStoredProfileId().has_value());
}

TEST_F(ConfigurationManagerTest, AnUnchangedFileIsNotReadAgain) {
    const auto first = Make()->GetCopy();
    const auto decrypts = LogCount("Try Decrypt config file");
    const auto second = Make();
    EXPECT_EQ(LogCount("Try Decrypt config file"), decrypts);
    EXPECT_EQ(LogCount("There is no main configuration stored"), 1u);
    EXPECT_EQ(LogCount("The local file has changed"), 0u);
    EXPECT_EQ(second->GetCopy(), first);
}

TEST_F(ConfigurationManagerTest, AChangedFileIsMergedWithItsUrlsCleaned) {
    Make();
    struct Case {
        const char* name;
        std::string urls;
        const char* port;
        std::vector<std::string> expected;
        std::uint16_t expectedPort;
    } const cases[] = {
        {"upper case and localhost",
         "<url>HTTPS://Upper.Test/Conserver</url><url>https://LocalHost:8443/conserver</url>",
         "70000",
         {"https://upper.test/conserver"},
         4464},
        {"only localhost keeps the stored list",
         "<url>https://localhost/conserver</url>",
         "9000",
         {"https://upper.test/conserver"},
         9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(config, PlainConfig(c.urls, c.port));
        const auto copy = Make()->GetCopy();
        EXPECT_EQ(Urls(copy), c.expected);
        EXPECT_EQ(copy.communication.port, c.expectedPort);
        EXPECT_EQ(Stored("FILE_CONFIGURATION_HASH"), Md5(config));
    }
    EXPECT_EQ(LogCount("The local file has changed, we will process the changes"), 2u);
}

TEST_F(ConfigurationManagerTest, AnUnreadableFileIsReplacedByItsBackup) {
    const auto original = Make()->GetCopy();
    const std::string good = ReadFile(config);
    std::string foreign;
    {
        // The same settings encrypted with other material.
        std::string bytes(100, '\x07');
        bytes += "ABCDEFGHIJ";
        const auto material = root.cipherMaterial->material;
        root.cipherMaterial->material = Korvel::Common::Platform::CipherKeyMaterial::FromBytes(bytes);
        const auto encrypted = ConfigurationEncryptor().Encrypt(PlainConfig(TWO_URLS));
        foreign.assign(encrypted.begin(), encrypted.end());
        root.cipherMaterial->material = material;
    }
    struct Case {
        const char* name;
        std::string content;
    } const cases[] = {
        {"truncated", good.substr(0, 20)},
        {"other material", foreign},
        {"no profile", PlainConfig(TWO_URLS, "8080", false)},
        {"no port", PlainConfig(TWO_URLS, "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto restores = LogCount("Restoring backup agent.config");
        WriteFile(config, c.content);
        const auto copy = Make()->GetCopy();
        EXPECT_EQ(LogCount("Restoring backup agent.config"), restores + 1);
        EXPECT_EQ(copy, original);
        EXPECT_EQ(ReadFile(config), good);
        EXPECT_EQ(ReadFile(backup), good);
    }
}

TEST_F(ConfigurationManagerTest, WithoutAReadableFileTheDatabaseCopyServes) {
    const auto original = Make()->GetCopy();
    WriteFile(config, "garbage");
    WriteFile(backup, "garbage too");
    EXPECT_EQ(Make()->GetCopy(), original);
    EXPECT_GE(LogCount("Error in file agent.config, invalid file: "), 2u);

    Sql("delete from CONFIGURATION_MANAGER");
    try {
        Make();
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Configuration table not found in local database");
    }
}

TEST_F(ConfigurationManagerTest, WithoutCipherMaterialThePlainFileStays) {
    root.cipherMaterial->material.reset();
    const std::string plain = ReadFile(config);
    const auto copy = Make()->GetCopy();
    EXPECT_EQ(copy.profile, 42u);
    EXPECT_EQ(ReadFile(config), plain);
    EXPECT_GE(LogCount("The agent cipher material is not available"), 1u);
    EXPECT_EQ(LogCount("Unable to Encrypt config file "), 1u);
}

TEST_F(ConfigurationManagerTest, UpdateKeepsTheAgentsOwnSettingsAndWritesTheUserCopy) {
    const auto manager = Make();
    const auto before = manager->GetCopy();
    ASSERT_TRUE(manager->Update(R"({"profile":0,"communication":{"port":0,"registerPeriod":0,"serverAddress":[]},)"
                                R"("helvio":{"proxyPassword":"hunter2","proxyUser":"u"},"tabulo":{},"patchro":{}})"));
    auto copy = manager->GetCopy();
    EXPECT_EQ(copy.communication.port, before.communication.port);
    EXPECT_EQ(copy.communication.registerPeriod, before.communication.registerPeriod);
    EXPECT_EQ(Urls(copy), Urls(before));
    EXPECT_EQ(copy.profile, 42u);
    EXPECT_EQ(manager->GetStoredProfileId(), 42);
    EXPECT_EQ(manager->GetLastModificationDate().has_value(), true);
    EXPECT_EQ(manager->GetActiveProducts(), (std::vector<ProductCodes>{::HELVIO, ::TABULO, ::PATCHRO, ::DELVAR}));

    const std::string raw = manager->GetRaw();
    EXPECT_NE(raw.find("hunter2"), std::string::npos);  // the database copy keeps it
    const std::string user = Base64Decode(ReadFile(userCopy));
    EXPECT_EQ(user.find("proxyPassword"), std::string::npos);
    EXPECT_NE(user.find("proxyUser"), std::string::npos);
    EXPECT_EQ(Mode(userCopy), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    for (const auto& line : ReadLogLines(root.LogFile())) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;

    ASSERT_TRUE(manager->Update(
        R"({"profile":9,"communication":{"port":1,"registerPeriod":3,"serverAddress":["https://n"]}})"));
    EXPECT_EQ(Base64Decode(ReadFile(userCopy)), manager->GetRaw());
    copy = manager->GetCopy();
    EXPECT_EQ(copy.profile, 9u);
    EXPECT_EQ(Urls(copy), std::vector<std::string>{"https://n"});
    manager->UpdateProfileIdForInventory(8);
    EXPECT_FALSE(manager->GetLastModificationDate().has_value());

    const auto raw9 = manager->GetRaw();
    EXPECT_ANY_THROW(manager->Update("{not json"));
    EXPECT_ANY_THROW(manager->Update(R"({"communication":{"port":1}})"));
    EXPECT_EQ(manager->GetRaw(), raw9);
    EXPECT_EQ(manager->GetCopy(), copy);
}

TEST_F(ConfigurationManagerTest, ActiveProductsFollowTheSections) {
    const auto manager = Make();
    const struct {
        const char* sections;
        std::vector<ProductCodes> expected;
    } cases[] = {
        {R"("helvio":{},"tabulo":{},"patchro":{},"voltaro":{},"delvar":{},"meterix":{})",
         {::HELVIO, ::TABULO, ::PATCHRO, ::VOLTARO, ::DELVAR, ::METERIX}},
        {R"("patchro":{})", {::TABULO, ::PATCHRO, ::DELVAR}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        ASSERT_TRUE(manager->Update(std::string(R"({"profile":5,"communication":{"port":1},)") + c.sections + "}"));
        EXPECT_EQ(manager->GetActiveProducts(), c.expected);
    }
}

TEST(ConserverListWithFirst, PutsTheAnsweringNodeFirstAndKeepsEveryOtherOnce) {
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        List configured;
        std::string url;
        List expected;
    } const cases[] = {
        {"second node answered", {"https://n1/c", "https://n2/c"}, "https://n2/c", {"https://n2/c", "https://n1/c"}},
        {"first node answered", {"https://n1/c", "https://n2/c"}, "https://n1/c", {"https://n1/c", "https://n2/c"}},
        {"middle of three",
         {"https://n1/c", "https://n2/c", "https://n3/c"},
         "https://n2/c",
         {"https://n2/c", "https://n1/c", "https://n3/c"}},
        {"node not in the file",
         {"https://n1/c", "https://n2/c"},
         "https://n9/c",
         {"https://n9/c", "https://n1/c", "https://n2/c"}},
        {"case and trailing slash",
         {"https://N1/C/", "https://n2/c"},
         "https://n1/c",
         {"https://n1/c", "https://n2/c"}},
        {"duplicates in the file",
         {"https://n1/c", "https://n2/c", "https://n1/c"},
         "https://n2/c",
         {"https://n2/c", "https://n1/c"}},
        {"empty file list", {}, "https://n1/c", {"https://n1/c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigurationManager::ConserverListWithFirst(c.configured, c.url), c.expected) << c.name;
}

TEST_F(ConfigurationManagerTest, UpdateConserverUrlPutsTheNodeFirstAndKeepsTheOthers) {
    WriteFile(
        config,
        PlainConfig("<url>https://a/conserver</url><url>https://b/conserver</url><url>https://c/conserver</url>"));
    const auto manager = Make();
    const auto fileUrls = [&] {
        boost::property_tree::ptree tree;
        std::istringstream in(DecryptedConfig());
        boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::trim_whitespace);
        std::vector<std::string> urls;
        for (const auto& [name, child] : tree.get_child("Configuration.communication.serverAddress")) {
            EXPECT_EQ(name, "url");
            urls.push_back(child.data());
        }
        return urls;
    };
    manager->UpdateConserverUrl("https://b/conserver");
    EXPECT_EQ(fileUrls(),
              (std::vector<std::string>{"https://b/conserver", "https://a/conserver", "https://c/conserver"}));
    // Failing over once more keeps the whole list: nothing is lost or doubled.
    manager->UpdateConserverUrl("https://c/conserver");
    EXPECT_EQ(fileUrls(),
              (std::vector<std::string>{"https://c/conserver", "https://b/conserver", "https://a/conserver"}));
    manager->UpdateConserverUrl("https://new/conserver");
    EXPECT_EQ(fileUrls(), (std::vector<std::string>{"https://new/conserver", "https://c/conserver",
                                                    "https://b/conserver", "https://a/conserver"}));
    EXPECT_EQ(ReadFile(backup), ReadFile(config));
    EXPECT_EQ(Stored("FILE_CONFIGURATION_HASH"), Md5(config));
    EXPECT_EQ(Urls(manager->GetCopy()).front(), "https://a/conserver");  // the database copy stays

    // An unreadable file is neither replaced by the URL alone nor copied over the backup.
    const std::string good = ReadFile(backup);
    WriteFile(config, "garbage");
    manager->UpdateConserverUrl("https://other/conserver");
    EXPECT_EQ(ReadFile(config), "garbage");
    EXPECT_EQ(ReadFile(backup), good);
}

TEST_F(ConfigurationManagerTest, CopiesNeverSeeHalfAnUpdate) {
    const auto manager = Make();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 20; ++i)
            manager->Update(R"({"profile":)" + std::to_string(100 + i) + R"(,"communication":{"port":)" +
                            std::to_string(100 + i) + "}}");
        done = true;
    });
    while (!done) {
        const auto copy = manager->GetCopy();
        EXPECT_TRUE(copy.profile == 42 || copy.profile == copy.communication.port) << copy.profile;
        EXPECT_EQ(manager->GetActiveProducts().front(), ::TABULO);
    }
    writer.join();
    EXPECT_EQ(manager->GetCopy().profile, 120u);
}

// The core's default factory builds this manager, and reads the profile id it stores.
TEST_F(ConfigurationManagerTest, TheCoreFactoryBuildsThisManagerAndReadsItsStoredProfileId) {
    CoreFactory factory;
    const auto manager = factory.CreateConfigurationManager(database, std::nullopt);
    ASSERT_NE(dynamic_cast<ConfigurationManager*>(manager.get()), nullptr);
    EXPECT_EQ(manager->GetCopy().profile, 42u);
    EXPECT_EQ(factory.GetStoredProfileId(*manager), std::nullopt);
    ASSERT_TRUE(manager->UpdateProfileIdForInventory(42));
    EXPECT_EQ(factory.GetStoredProfileId(*manager), std::optional<std::int64_t>(42));
}

}  // namespace
