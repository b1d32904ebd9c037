// The local accounts collector over the fake user directory, and over this machine's databases
// against getent.

#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Modules/TABULO/Inventory/LocalUsersSection.h"
#include "Tests/Tabulo/CollectorsTesting.h"

#include <boost/algorithm/string.hpp>

#include <atomic>
#include <clocale>
#include <sstream>
#include <thread>

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::LocalUserInfo;
using Korvel::Tabulo::LocalUsersSection;

class LocalUsersSectionTest : public CollectorTest {};

TEST_F(LocalUsersSectionTest, AccountsAndGroupsComeInDatabaseOrderWithTheFixedFlags) {
    root.userDirectory->accounts = {{"root", "System Administrator"},
                                    {"_www", "World Wide Web Server"},
                                    {"alice", "Alice Example"},
                                    {"alice", "Alice Example"}};
    root.userDirectory->groups = {{"wheel", {"root", "alice"}}, {"staff", {}}};
    std::list<LocalUserInfo> info;
    LocalUsersSection().GetInfo(info);
    ASSERT_EQ(info.size(), 1u);
    const auto& record = info.front();

    ASSERT_EQ(record.users.size(), 4u);
    const char* names[] = {"root", "_www", "alice", "alice"};
    const char* comments[] = {"System Administrator", "World Wide Web Server", "Alice Example", "Alice Example"};
    auto user = record.users.begin();
    for (std::size_t i = 0; i < 4; ++i, ++user) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(U8(user->userName), names[i]);
        EXPECT_EQ(U8(user->description), comments[i]);
        EXPECT_TRUE(user->enabled);
        EXPECT_FALSE(user->locked || user->passwordChange || user->passwordExpire || user->passwordRequired);
        EXPECT_TRUE(user->fullUserName.empty());
    }

    ASSERT_EQ(record.groups.size(), 2u);
    const auto& wheel = record.groups.front();
    EXPECT_EQ(U8(wheel.name), "wheel");
    EXPECT_EQ(wheel.user, (std::list<wxString>{"root", "alice"}));
    EXPECT_TRUE(wheel.group.empty());
    EXPECT_TRUE(wheel.description.empty());
    EXPECT_EQ(Json(record.groups.back()), R"({"description":"","group":null,"name":"staff","user":null})");

    // Every call appends one record; what the list held stays.
    root.userDirectory->accounts.clear();
    root.userDirectory->groups.clear();
    LocalUsersSection().GetInfo(info);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info.front().users.size(), 4u);
    EXPECT_TRUE(info.back().users.empty() && info.back().groups.empty());
}

TEST_F(LocalUsersSectionTest, UsersReplaceAndGroupsAppend) {
    root.userDirectory->accounts = {{"bob", ""}};
    root.userDirectory->groups = {{"admin", {"bob"}}};
    LocalUserInfo record;
    record.users.emplace_back();
    record.groups.emplace_back();
    LocalUsersSection::GetLocalUsers(record);
    LocalUsersSection::GetLocalGroups(record);
    ASSERT_EQ(record.users.size(), 1u);
    EXPECT_EQ(U8(record.users.front().userName), "bob");
    ASSERT_EQ(record.groups.size(), 2u);
    EXPECT_EQ(U8(record.groups.back().name), "admin");
}

TEST_F(LocalUsersSectionTest, TextsThatAreNotUtf8ReadAsEightBitCharacters) {
    // The service runs under the C locale; the texts must not depend on it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    root.userDirectory->accounts = {{"jose", "Jos\xE9"}, {"zoe", "Zo\xC3\xAB"}};
    root.userDirectory->groups = {{"caf\xE9", {"jos\xE9"}}};
    std::list<LocalUserInfo> info;
    LocalUsersSection().GetInfo(info);
    const auto& record = info.front();
    EXPECT_EQ(U8(record.users.front().description), "Jos\xC3\xA9");
    EXPECT_EQ(U8(record.users.back().description), "Zo\xC3\xAB");
    EXPECT_EQ(U8(record.groups.front().name), "caf\xC3\xA9");
    EXPECT_EQ(U8(record.groups.front().user.front()), "jos\xC3\xA9");
    EXPECT_NE(Json(record.users.front()).find("Jos\xC3\xA9"), std::string::npos);
    std::setlocale(LC_ALL, previous.c_str());
}

// Field `index` (from 0) of every line of getent's listing of a database.
std::vector<std::string> GetentField(const std::string& database, std::size_t index) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto result = runner.Run({"getent", {database}}, std::chrono::seconds(30));
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> fields;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> parts;
        boost::split(parts, line, boost::is_any_of(":"));
        fields.push_back(index < parts.size() ? parts[index] : std::string());
    }
    return fields;
}

TEST_F(LocalUsersSectionTest, OnThisHostTheListsAreThoseOfGetent) {
    Korvel::Common::Platform::Host::HostUserDirectory host;
    std::vector<std::string> names;
    for (const auto& account : host.Accounts()) names.push_back(account.name);
    EXPECT_EQ(names, GetentField("passwd", 0));
    std::vector<std::string> comments;
    for (const auto& account : host.Accounts()) comments.push_back(account.comment);
    EXPECT_EQ(comments, GetentField("passwd", 4));

    std::vector<std::string> groups;
    std::vector<std::string> members;
    for (const auto& group : host.Groups()) {
        groups.push_back(group.name);
        members.push_back(boost::join(group.members, ","));
    }
    EXPECT_EQ(groups, GetentField("group", 0));
    EXPECT_EQ(members, GetentField("group", 3));
    EXPECT_FALSE(names.empty());
    EXPECT_FALSE(groups.empty());
}

TEST_F(LocalUsersSectionTest, TwoEnumerationsAtOnceEachSeeTheWholeDatabase) {
    Korvel::Common::Platform::Host::HostUserDirectory host;
    const auto accounts = host.Accounts().size();
    const auto groups = host.Groups().size();
    std::vector<std::thread> threads;
    std::atomic<int> shortened = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (host.Accounts().size() != accounts || host.Groups().size() != groups) ++shortened;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shortened, 0);
}

}  // namespace
