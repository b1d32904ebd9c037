#pragma once

#include "Tests/Support/FakeCipherMaterial.h"
#include "Tests/Support/FakeCommandRunner.h"
#include "Tests/Support/FakeLocationService.h"
#include "Tests/Support/FakeNetworkConfiguration.h"
#include "Tests/Support/FakePhysicalMemory.h"
#include "Tests/Support/FakePlatform.h"
#include "Tests/Support/FakeRegistry.h"
#include "Tests/Support/FakeSystemControls.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Korvel::Testing {

/// One temporary root for a test: the service layout lives at
/// $ROOT/etc/Korvel/Korvel AGENT 9, the executable at $ROOT/bin/<name>, HOME at $ROOT/home/tester.
/// Installs fake clock, sleeper, host facts, process table, user directory, console session and
/// command runner, resets the logger, and removes the folder and restores the platform on destruction.
class TestRoot {
public:
    explicit TestRoot(const std::string& executableName = "agent_under_test");
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    const std::filesystem::path& Root() const { return _root; }
    std::filesystem::path Bin() const { return _root / "bin"; }
    std::filesystem::path Home() const { return _root / "home" / "tester"; }
    /// $ROOT/etc/Korvel/Korvel AGENT 9
    std::filesystem::path ServiceBase() const;
    /// The service layout's folder of a kind ("logs", "temp", "data", "out").
    std::filesystem::path ServiceDir(const std::string& kind) const { return ServiceBase() / kind; }
    /// The service log file.
    std::filesystem::path LogFile() const { return ServiceDir("logs") / "Korvel.Agent.log"; }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeSleeper> sleeper;
    std::shared_ptr<FakeHostFacts> hostFacts;
    std::shared_ptr<FakeProcessTable> processTable;
    std::shared_ptr<FakeUserDirectory> userDirectory;
    std::shared_ptr<FakeConsoleSession> consoleSession;
    std::shared_ptr<FakeCommandRunner> commandRunner;
    /// Test-only key material of the agent cipher (Tests/Fixtures/cipher).
    std::shared_ptr<FakeCipherMaterial> cipherMaterial;
    std::shared_ptr<FakePhysicalMemory> physicalMemory;
    /// An empty registry; tests load a fixture tree into it.
    std::shared_ptr<FakeRegistry> registry;
    /// No interfaces and an empty store until the test loads a fixture or fills them.
    std::shared_ptr<FakeNetworkConfiguration> networkConfiguration;
    /// No mounted file systems until the test lists some.
    std::shared_ptr<FakeMountTable> mountTable;
    /// Memory statistics and system controls of a small Mac-like machine (the test changes them).
    std::shared_ptr<FakeSystemControls> systemControls;
    /// A location service that is off until the test scripts it.
    std::shared_ptr<FakeLocationService> locationService;

    /// Runs real child processes from here on (the fake command runner is left unused).
    void UseHostCommandRunner();
    /// Real sleeps and real time from here on (for tests of real waits and real threads).
    void UseHostClock();

private:
    std::filesystem::path _root;
    std::string _previousHome;
    bool _hadHome = false;
    Korvel::Common::Platform::Services _previous;
};

}  // namespace Korvel::Testing
