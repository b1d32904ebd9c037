#include "Tests/Support/TestRoot.h"

#include "Base/Common/Platform/PrefixedFileSystemRoot.h"
#include "Base/Common/Util/Logger.h"

#include <pwd.h>

#include <cstdlib>
#include <stdexcept>

namespace Korvel::Testing {

namespace {

std::filesystem::path MakeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

TestRoot::TestRoot(const std::string& executableName) : _root(MakeTemporaryFolder()) {
    std::filesystem::create_directories(Bin());
    std::filesystem::create_directories(Home());
    if (const char* home = std::getenv("HOME")) {
        _hadHome = true;
        _previousHome = home;
    }
    setenv("HOME", Home().c_str(), 1);

    clock = std::make_shared<FakeClock>();
    sleeper = std::make_shared<FakeSleeper>(clock);
    hostFacts = std::make_shared<FakeHostFacts>();
    hostFacts->executablePath = Bin() / executableName;
    processTable = std::make_shared<FakeProcessTable>();
    userDirectory = std::make_shared<FakeUserDirectory>();
    userDirectory->users.push_back({"tester", 0, 0, Home()});
    // Two unprivileged accounts every Debian and macOS system has, with their real ids, for runs as
    // another user.
    for (const char* name : {"nobody", "daemon"})
        if (const passwd* entry = getpwnam(name))
            userDirectory->users.push_back({name, entry->pw_uid, entry->pw_gid, entry->pw_dir});
    consoleSession = std::make_shared<FakeConsoleSession>();
    commandRunner = std::make_shared<FakeCommandRunner>();
    cipherMaterial = std::make_shared<FakeCipherMaterial>();
    physicalMemory = std::make_shared<FakePhysicalMemory>();
    registry = std::make_shared<FakeRegistry>();
    networkConfiguration = std::make_shared<FakeNetworkConfiguration>();
    mountTable = std::make_shared<FakeMountTable>();
    systemControls = std::make_shared<FakeSystemControls>();
    locationService = std::make_shared<FakeLocationService>();

    Platform::Services services;
    services.clock = clock;
    services.sleeper = sleeper;
    services.hostFacts = hostFacts;
    services.processTable = processTable;
    services.userDirectory = userDirectory;
    services.consoleSession = consoleSession;
    services.commandRunner = commandRunner;
    services.cipherMaterial = cipherMaterial;
    services.physicalMemory = physicalMemory;
    services.registry = registry;
    services.networkConfiguration = networkConfiguration;
    services.mountTable = mountTable;
    services.systemControls = systemControls;
    services.locationService = locationService;
    services.fileSystemRoot = std::make_shared<Platform::PrefixedFileSystemRoot>(_root);
    _previous = Platform::Replace(std::move(services));

    Korvel::Common::Logger::DeleteInstance();
    Korvel::Common::Logger::ResetProcessState();
}

TestRoot::~TestRoot() {
    Korvel::Common::Logger::DeleteInstance();
    Korvel::Common::Logger::ResetProcessState();
    Platform::Replace(std::move(_previous));
    if (_hadHome)
        setenv("HOME", _previousHome.c_str(), 1);
    else
        unsetenv("HOME");
    std::error_code error;
    if (std::getenv("KORVEL_KEEP_TEST_ROOT") == nullptr) std::filesystem::remove_all(_root, error);
}

void TestRoot::UseHostCommandRunner() {
    auto services = Platform::Current();
    services.commandRunner = Platform::HostServices().commandRunner;
    Platform::Replace(std::move(services));
}

void TestRoot::UseHostClock() {
    auto services = Platform::Current();
    const auto host = Platform::HostServices();
    services.clock = host.clock;
    services.sleeper = host.sleeper;
    Platform::Replace(std::move(services));
}

std::filesystem::path TestRoot::ServiceBase() const { return _root / "etc" / "Korvel" / "Korvel AGENT 9"; }

}  // namespace Korvel::Testing
