#include "Base/Common/Platform/Host/HostConsoleSession.h"
#include "Base/Common/Platform/Host/HostFacts.h"
#include "Base/Common/Platform/Host/HostProcessTable.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace Korvel::Common::Platform;

TEST(HostProcessTable, ListsThisProcessWithItsFullName) {
    Host::HostProcessTable table;
    const auto processes = table.List();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const ProcessEntry& p) { return p.pid == static_cast<std::uint32_t>(getpid()); });
    ASSERT_NE(self, processes.end());
    // Longer than the 15 characters Linux keeps in "comm".
    EXPECT_EQ(self->name, "common_platform_tests");
    EXPECT_EQ(table.ExecutablePath(getpid()), self->exe);
    EXPECT_FALSE(table.ExecutablePath(0x7ffffff0).has_value());
    EXPECT_EQ(table.CurrentProcessId(), static_cast<std::uint64_t>(getpid()));
    EXPECT_TRUE(
        std::is_sorted(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

TEST(HostFacts, DescribeThisProcess) {
    Host::HostFacts facts;
    ASSERT_TRUE(facts.ExecutablePath().has_value());
    EXPECT_EQ(facts.ExecutablePath()->filename(), "common_platform_tests");
    EXPECT_EQ(facts.CurrentThreadNumber(), static_cast<std::uint32_t>(gettid()));
    EXPECT_FALSE(facts.NodeName().empty());
    EXPECT_GT(facts.HardwareThreads(), 0u);
    EXPECT_TRUE(facts.FreeSpace("/tmp").has_value());
    EXPECT_FALSE(facts.FreeSpace("/no/such/folder").has_value());
}

TEST(HostUserDirectory, FindsRootByNameAndId) {
    Host::HostUserDirectory users;
    const auto byName = users.ByName("root");
    ASSERT_TRUE(byName.has_value());
    EXPECT_EQ(byName->uid, 0u);
    EXPECT_EQ(users.ById(0)->name, "root");
    EXPECT_FALSE(users.ByName("no-such-user-here").has_value());
    EXPECT_EQ(users.EffectiveUserId(), geteuid());
}

// Test-hook builds: the console account is the one KORVEL_CONSOLE_USER names, by name or uid.
TEST(HostConsoleSession, IsTheAccountTheTestNamesOrNobody) {
    auto services = Current();
    const auto previous = services;
    services.userDirectory = std::make_shared<Host::HostUserDirectory>();
    Replace(services);
    const Host::HostConsoleSession console;
    struct Case {
        std::optional<std::string> value;
        std::optional<std::uint32_t> uid;
    };
    const Case cases[] = {{std::nullopt, std::nullopt},
                          {"", std::nullopt},
                          {"65534", 65534u},
                          {"nobody", 65534u},
                          {"0", 0u},
                          {"no-such-user-here", std::nullopt},
                          {"4294967296", std::nullopt},
                          {"99999999999", std::nullopt},
                          {"-1", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        if (c.value)
            ::setenv("KORVEL_CONSOLE_USER", c.value->c_str(), 1);
        else
            ::unsetenv("KORVEL_CONSOLE_USER");
        const auto user = console.CurrentConsoleUser();
        ASSERT_EQ(user.has_value(), c.uid.has_value());
        if (!user) continue;
        EXPECT_EQ(user->uid, *c.uid);
        EXPECT_EQ(user->name, Host::HostUserDirectory().ById(*c.uid)->name);
    }
    ::unsetenv("KORVEL_CONSOLE_USER");
    Replace(previous);
}

}  // namespace
