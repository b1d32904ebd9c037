#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "CORE/Core/CoreFactory.h"
#include "CORE/IdentificationSystem/Guid.h"
#include "CORE/IdentificationSystem/Token.h"
#include "Tests/CoreIdentification/IdentitySupport.h"
#include "Tests/Support/FirstInventoryTools.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace {

using namespace Korvel::Testing;
using Korvel::CORE::IdentificationSystem;

/// Output of a host tool, one trailing line feed removed.
std::string Tool(const std::string& program, const std::vector<std::string>& arguments) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    auto result = runner.Run({program, arguments, std::nullopt, std::nullopt}, std::chrono::seconds(30));
    if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

class IdentificationSystemTest : public testing::Test {
protected:
    IdentificationSystemTest() {
        ServeAppleSmBios(root, SerialsTable());
        root.commandRunner->Answer("scutil --get ComputerName", "");
        AnswerNoInventoryTools(root);
    }

    std::unique_ptr<IdentificationSystem> Create(std::uint64_t profile = 7) {
        return std::make_unique<IdentificationSystem>(db.database, recorder.Callback(), profile);
    }
    std::string Sql(const std::string& sql) { return Sqlite3(db.v2.path, sql); }
    std::filesystem::path DataFile(const char* name) { return root.ServiceDir("data") / name; }
    std::size_t LogCount(const std::string& text) { return FindLogLines(root.LogFile(), text).size(); }

    TestRoot root;
    CoreDataBaseFactory db{root};
    ChangeRecorder recorder;
};

TEST_F(IdentificationSystemTest, FirstStartStoresTheHashAndTheDumpOnce) {
    const struct {
        const char* name;
        bool table;
        const char* hash;
    } cases[] = {
        {"with an SMBIOS table", true, SERIALS_TABLE_HASH},
        {"without a table", false, "7215ee9c7d9dc229d2921a40e899ec5f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot own;
        CoreDataBaseFactory ownDb(own);
        if (c.table)
            ServeAppleSmBios(own, SerialsTable());
        else
            AnswerNoSerialTools(own);
        ChangeRecorder changes;
        {
            IdentificationSystem identity(ownDb.database, changes.Callback(), 0);
            EXPECT_EQ(identity.GetHwHash(), c.hash);
        }
        const std::size_t dump = c.table ? SerialsTable().Base64().size() : 0;
        EXPECT_EQ(Sqlite3(ownDb.v2.path, "select name,length(value) from SYSTEM_INFORMATION order by name"),
                  "HwHash|32\nSmBiosDump|" + std::to_string(dump));
        EXPECT_EQ(Sqlite3(ownDb.v2.path, "select value from SYSTEM_INFORMATION where name='HwHash'"), c.hash);
        const auto first =
            FindLogLines(own.LogFile(), "About to save smbios dump into data base, this should be only one time");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].level, "INF");
        EXPECT_TRUE(changes.Changes().empty());

        // The second start on the same hardware finds both rows and says nothing of it.
        IdentificationSystem again(ownDb.database, changes.Callback(), 0);
        EXPECT_EQ(again.GetHwHash(), c.hash);
        EXPECT_EQ(FindLogLines(own.LogFile(), "this should be only one time").size(), 1u);
        EXPECT_TRUE(FindLogLines(own.LogFile(), "I am a clone").empty());
        EXPECT_TRUE(changes.Changes().empty());
    }
}

TEST_F(IdentificationSystemTest, AStoredHashThatDiffersMakesAClone) {
    const struct {
        const char* name;
        const char* update;
    } cases[] = {
        {"another computer's hash",
         "update SYSTEM_INFORMATION set value='00000000000000000000000000000000' "
         "where name='HwHash'"},
        {"the same hash in upper case", "update SYSTEM_INFORMATION set value=upper(value) where name='HwHash'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create().reset();
        Sql(c.update);
        Sql("update SYSTEM_INFORMATION set value='old dump' where name='SmBiosDump'");
        const auto before = LogCount("I am a clone, change Hardware");
        ChangeRecorder changes;
        IdentificationSystem identity(db.database, changes.Callback(), 0);
        EXPECT_EQ(LogCount("I am a clone, change Hardware"), before + 1);
        EXPECT_EQ(Sql("select value from SYSTEM_INFORMATION where name='HwHash'"), SERIALS_TABLE_HASH);
        EXPECT_EQ(Sql("select value from SYSTEM_INFORMATION where name='SmBiosDump'"), SerialsTable().Base64());
        EXPECT_EQ(changes.Changes(), (std::vector<int>{0, 2}));
        EXPECT_EQ(changes.Threads(), std::vector<std::thread::id>(2, std::this_thread::get_id()));
    }
}

TEST_F(IdentificationSystemTest, ConstructionFailures) {
    try {
        IdentificationSystem identity(db.database, nullptr, 0);
        ADD_FAILURE() << "an empty callback was taken";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Identification System Empty functor value changed callback");
    }

    Create().reset();
    Sql("delete from SYSTEM_INFORMATION where name='HwHash'");
    try {
        Create();
        ADD_FAILURE() << "a dump without a hash was taken";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Identification system Initial data was not found");
    }
    EXPECT_TRUE(recorder.Changes().empty());
}

TEST_F(IdentificationSystemTest, GuidAndTokenStores) {
    const struct {
        const char* name;
        const char* file;
        bool (IdentificationSystem::*update)(const std::string&);
        std::function<std::string(IdentificationSystem&)> get;
        int change;
        const char* notFound;
        const char* writeError;
    } kinds[] = {
        {"GUID", "guid.bin", &IdentificationSystem::UpdateGuid, [](IdentificationSystem& i) { return i.GetGuid(); }, 1,
         "GUID file not found", "unable to write guid file ex = "},
        {"token", "token.bin", &IdentificationSystem::UpdateToken, [](IdentificationSystem& i) { return i.GetToken(); },
         3, "Token file not found", "unable to write token file ex = "},
    };
    const std::string first = "7f3c9a52-secret-value-one";
    const std::string second = "7f3c9a52-secret-value-two";
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ChangeRecorder changes;
        IdentificationSystem identity(db.database, changes.Callback(), 0);
        const auto file = DataFile(k.file);

        // No file: the empty text and a warning.
        EXPECT_EQ(k.get(identity), "");
        const auto missing = FindLogLines(root.LogFile(), k.notFound);
        ASSERT_FALSE(missing.empty());
        EXPECT_EQ(missing.back().level, "WRN");

        // A new value is written, then raised once.
        EXPECT_TRUE((identity.*k.update)(first));
        EXPECT_EQ(Korvel::Testing::ReadFile(file), first);
        EXPECT_EQ(k.get(identity), first);
        EXPECT_EQ(changes.Changes(), std::vector<int>{k.change});
        EXPECT_EQ(Tool("stat", {"-c", "%a", file.string()}), "600");
        EXPECT_NE(Tool("tail", {"-c", "1", file.string()}), "\n");

        // The stored value again: nothing written, nothing raised.
        const auto inode = Tool("stat", {"-c", "%i", file.string()});
        const auto written = std::filesystem::last_write_time(file);
        EXPECT_TRUE((identity.*k.update)(first));
        EXPECT_EQ(std::filesystem::last_write_time(file), written);
        EXPECT_EQ(Tool("stat", {"-c", "%i", file.string()}), inode);
        EXPECT_EQ(changes.Changes().size(), 1u);

        // A trailing line feed is part of the value, so the value without it is a change.
        WriteFile(file, second + "\n");
        EXPECT_EQ(k.get(identity), second + "\n");
        EXPECT_TRUE((identity.*k.update)(second));
        EXPECT_EQ(Korvel::Testing::ReadFile(file), second);
        EXPECT_EQ(changes.Changes(), (std::vector<int>{k.change, k.change}));

        // A directory where the file goes: the write fails, the change is raised all the same.
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
        EXPECT_FALSE((identity.*k.update)(first));
        const auto refused = FindLogLines(root.LogFile(), k.writeError);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].level, "ERR");
        EXPECT_EQ(changes.Changes(), (std::vector<int>{k.change, k.change, k.change}));
        EXPECT_TRUE(std::filesystem::is_directory(file));
        std::filesystem::remove(file);
    }
    // Only what changed is logged, never a value.
    const std::string log = Korvel::Testing::ReadFile(root.LogFile());
    EXPECT_EQ(log.find("secret-value"), std::string::npos);
    EXPECT_NE(log.find("GUID changed"), std::string::npos);
    EXPECT_NE(log.find("Token changed"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(root.ServiceDir("data")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(IdentificationSystemTest, RegistrationBookkeepingStaysInMemory) {
    const auto identity = Create();
    EXPECT_FALSE(identity->GetAcceptanceStatus());
    EXPECT_EQ(identity->GetLastRegisterTime(), std::nullopt);
    const IdentificationSystem::RegisterTime time{std::chrono::microseconds(1'700'000'123'456'789)};
    identity->SetLastRegisterTime(time);
    identity->SetAcceptanceStatus(true);
    EXPECT_EQ(identity->GetLastRegisterTime(), time);
    EXPECT_TRUE(identity->GetAcceptanceStatus());
    identity->SetAcceptanceStatus(false);
    EXPECT_FALSE(identity->GetAcceptanceStatus());
    EXPECT_FALSE(Create()->GetLastRegisterTime().has_value());
    EXPECT_FALSE(identity->GetSmBios().expired());
    EXPECT_TRUE(identity->GetSmBios().lock()->IsValid());
}

TEST_F(IdentificationSystemTest, ReadersNeverSeeAPartOfAValueBeingReplaced) {
    root.UseHostClock();
    const auto identity = Create();
    const std::string shortValue(16, 'a');
    const std::string longValue(40000, 'b');
    ASSERT_TRUE(identity->UpdateGuid(shortValue));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    auto reader = [&] {
        while (!done.load()) {
            const auto guid = identity->GetGuid();
            if (guid != shortValue && guid != longValue) ++torn;
            (void)identity->GetAcceptanceStatus();
            (void)identity->GetLastRegisterTime();
            ++reads;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    std::thread writer([&] {
        for (int i = 0; i < 60; ++i) {
            identity->UpdateGuid(i % 2 ? shortValue : longValue);
            identity->SetAcceptanceStatus(i % 2 == 0);
            identity->SetLastRegisterTime(IdentificationSystem::RegisterTime{std::chrono::microseconds(i)});
        }
        done = true;
    });
    writer.join();
    first.join();
    second.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(recorder.Changes().size(), 61u);
}

TEST_F(IdentificationSystemTest, TheCoreFactoryBuildsTheRealIdentity) {
    Korvel::CORE::CoreFactory factory;
    std::vector<int> seen;
    const auto identity = factory.CreateIdentificationSystem(
        db.database, [&](int change) { seen.push_back(change); }, 5000000000ULL);
    EXPECT_EQ(identity->GetHwHash(), SERIALS_TABLE_HASH);
    EXPECT_EQ(identity->GetFirstInventory().agentProfile, 5000000000ULL);
    EXPECT_TRUE(identity->UpdateGuid("g-1"));
    EXPECT_TRUE(identity->UpdateToken("t-1"));
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    EXPECT_EQ(Korvel::CORE::Guid().Get(), "g-1");

    try {
        factory.CreateIdentificationSystem(db.database, nullptr, 0);
        ADD_FAILURE() << "an empty callback was taken";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Identification System Empty functor value changed callback");
    }

    // The token the core migrates from the database goes through the same file.
    std::filesystem::remove(DataFile("token.bin"));
    EXPECT_EQ(factory.GetToken(), std::nullopt);
    factory.SetToken("t-2");
    EXPECT_EQ(factory.GetToken(), "t-2");
    EXPECT_EQ(Korvel::CORE::Token().Get(), "t-2");
    EXPECT_EQ(identity->GetToken(), "t-2");
    EXPECT_EQ(Tool("stat", {"-c", "%a", DataFile("token.bin").string()}), "600");
}

}  // namespace
