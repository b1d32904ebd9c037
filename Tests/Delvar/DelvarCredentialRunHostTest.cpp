#include "Base/Common/Util/Paths.h"
#include "Tests/Delvar/DelvarCycleTesting.h"

#include <pwd.h>
#include <unistd.h>

namespace {

using namespace Korvel::Delvar;
namespace fs = std::filesystem;

// A package with a credential, from the server's reply to its run, on the folders the service's
// start makes, with real processes: the script runs as the credential user.
class DelvarCredentialRunHostTest : public Korvel::Testing::DelvarCycleFixture {
protected:
    DelvarCredentialRunHostTest() { root.UseHostCommandRunner(); }
    static fs::perms ModeOf(const fs::path& folder) {
        return fs::symlink_status(folder).permissions() & fs::perms::mask;
    }
};

TEST_F(DelvarCredentialRunHostTest, AScriptWithTheCredentialNobodyRunsAsNobody) {
    ASSERT_EQ(::geteuid(), 0u) << "runs as root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    Korvel::Testing::CrossableLikeTheSystemRoot(root);
    Korvel::Common::Paths(Korvel::Common::Paths::Base).CreateFolderStructure();  // as the service starts
    // The script's own answer goes to a folder of the test that every account may write.
    const auto shared = root.Root() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);

    auto module = StartedModule();
    const std::string secret = "Cr3dential-" + std::to_string(::getpid());
    const auto password = Korvel::Testing::EncipherWithOpenssl(root.Root(), secret);
    const std::string package = R"([{"id": 57, "order": 1, "name": "p.sh", "executable": true, "packageType": 6}])";
    const std::string credentials = R"([{"userName": "nobody", "password": ")" + password + R"("}])";
    communication->Script({{true, Reply("[" + ServerExecutionWith(31, package, credentials) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    const auto ids = shared / "ids.txt";
    Serve("id -u > '" + ids.string() + "'\n", true, "p.sh");
    Run(*module, 8507);
    Drain(*module);
    Run(*module, 8508, Execution("31"));
    Drain(*module);

    EXPECT_EQ(StatusesByPackage(), (std::map<std::string, std::vector<std::string>>{{"57", {"2", "4", "5", "6"}}}));
    ASSERT_TRUE(fs::exists(ids)) << Korvel::Testing::LogText(root);
    EXPECT_EQ(Korvel::Testing::ReadFile(ids), std::to_string(nobody->pw_uid) + "\n");
    // Only the delivery folder is crossable; the service's other folders stay its own.
    const auto delivery = root.ServiceBase() / "delivery";
    EXPECT_EQ(ModeOf(delivery), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* kind : {"logs", "temp", "data", "out"})
        EXPECT_EQ(ModeOf(root.ServiceDir(kind)), fs::perms::owner_all) << kind;
    const std::string log = Korvel::Testing::LogText(root);
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(log.find(password), std::string::npos);
}

}  // namespace
