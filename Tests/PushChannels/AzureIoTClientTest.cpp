#include "Tests/PushChannels/IoTHubFixture.h"

#include <cstdlib>
#include <fstream>

using namespace Korvel::CORE;
using namespace Korvel::Testing;

namespace {

TEST(IoTHubCredentialsTest, ConnectionStringTable) {
    struct Case {
        std::string text;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"HostName=h.example;DeviceId=d;SharedAccessKey=" + HUB_KEY, true},
        {"SharedAccessKey=" + HUB_KEY + ";GatewayHostName=x;DeviceId=d;HostName=h.example", true},
        {"HostName=h.example;DeviceId=d", false},
        {"HostName=h.example;SharedAccessKey=" + HUB_KEY, false},
        {"DeviceId=d;SharedAccessKey=" + HUB_KEY, false},
        {"HostName=h.example;DeviceId=d;SharedAccessKey=", false},
        {"HostName=h.example;DeviceId=d;SharedAccessKey=not base64!", false},
        {"HostName=h.example;DeviceId=d;SharedAccessKey=abc", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto credentials = IoTHubCredentials::Parse(c.text);
        ASSERT_EQ(credentials.has_value(), c.usable);
        if (!credentials) continue;
        EXPECT_EQ(credentials->hostName, "h.example");
        EXPECT_EQ(credentials->deviceId, "d");
        EXPECT_EQ(credentials->key, "secret-key-for-tests");
        EXPECT_EQ(credentials->UserName(), "h.example/d/?api-version=2021-04-12");
    }
}

TEST(IoTHubCredentialsTest, TokenAndEncodingMatchPython) {
    EXPECT_EQ(PercentEncode("a-Z_0.~ /+=&%\xff"), "a-Z_0.~%20%2F%2B%3D%26%25%FF");
    const auto credentials = IoTHubCredentials::Parse("HostName=localhost;DeviceId=G-1;SharedAccessKey=" + HUB_KEY);
    ASSERT_TRUE(credentials);
    for (const std::int64_t expiry : {std::int64_t{1709651229}, std::int64_t{1}, std::int64_t{4102444800}}) {
        EXPECT_EQ(credentials->SasToken(std::chrono::system_clock::time_point(std::chrono::seconds(expiry))),
                  PythonSasToken(HUB_KEY, expiry));
    }
}

class IoTHubRedHatTest : public IoTHubTest {
protected:
    void Write(const std::string& absolute, const std::string& text) {
        const auto path = root.Root() / std::filesystem::path(absolute).relative_path();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void Remove(const std::string& absolute) {
        std::filesystem::remove(root.Root() / std::filesystem::path(absolute).relative_path());
    }
};

TEST_F(IoTHubRedHatTest, ReleaseFilesTable) {
    struct Case {
        std::optional<std::string> osRelease;
        std::optional<std::string> redhatRelease;
        bool redHat;
    };
    const std::vector<Case> cases = {
        {"ID_LIKE=\"rhel fedora\"\n", std::nullopt, true},
        {"ID=ubuntu\nID_LIKE=debian\n", std::nullopt, false},
        {"# ID=rhel\nID=debian\n", std::nullopt, false},
        {"ID==centos\n", std::nullopt, true},
        {"  ID=\"Fedora\"  \n", std::nullopt, true},
        {"NAME=\"Red Hat Enterprise Linux\"\nID=\"rhel\"\n", std::nullopt, true},
        {"PRETTY_NAME=rhel\n", std::nullopt, false},
        {"IDX=rhel\nID\n", std::nullopt, false},
        {"ID=debian\n", "Red Hat Enterprise Linux release 9.2 (Plow)\n", true},
        {std::nullopt, "CentOS Stream release 9\n", false},
        {std::nullopt, "RED HAT Enterprise Linux Server release 7.9\n", true},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.osRelease.value_or("-") + " | " + c.redhatRelease.value_or("-"));
        Remove("/etc/os-release");
        Remove("/etc/redhat-release");
        if (c.osRelease) Write("/etc/os-release", *c.osRelease);
        if (c.redhatRelease) Write("/etc/redhat-release", *c.redhatRelease);
        EXPECT_EQ(IsRedHatBased(), c.redHat);
    }
}

TEST_F(IoTHubRedHatTest, NotRedHatSkipsTheBundle) {
    MakeChannel(ConnectionString());
    EXPECT_TRUE(channel->Initialize());
    EXPECT_EQ(Logged("System is not Red Hat based, skipping CA cert load."), 1u);
}

TEST_F(IoTHubRedHatTest, MissingBundleFailsTheInitialisation) {
    Write("/etc/os-release", "ID=rhel\n");
    MakeChannel(ConnectionString());
    EXPECT_FALSE(channel->Initialize());
    const auto bundle = root.Root() / "etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem";
    EXPECT_EQ(Logged("Error loading CA cert: Failed to open CA certificate file: " + bundle.string()), 1u);
    EXPECT_THROW(AzureIoTClient::LoadCertificateFile(bundle), std::runtime_error);
}

TEST_F(IoTHubRedHatTest, RedHatTrustsTheBundleWithoutSslCertFile) {
    Write("/etc/os-release", "ID=\"rhel\"\n");
    std::filesystem::create_directories(root.Root() / "etc/pki/ca-trust/extracted/pem");
    std::filesystem::copy_file(SupportTestPki() / "ca.pem",
                               root.Root() / "etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem");
    StartHub();
    // No other trust: a path that holds no certificate.
    setenv("SSL_CERT_FILE", (root.Root() / "no-such-ca.pem").c_str(), 1);
    MakeChannel(ConnectionString());
    ConnectChannel();
    channel.reset();
    TrustTestCa();
}

TEST_F(IoTHubTest, InvalidConnectionStringFailsTheInitialisation) {
    MakeChannel("HostName=localhost;DeviceId=G-1");
    EXPECT_FALSE(channel->Initialize());
    EXPECT_EQ(Logged("Failed to create IoT Hub client"), 1u);
}

TEST_F(IoTHubTest, ConnectsAsTheDeviceWithTheComputedTokenAndTakesTasks) {
    FixWallClock();
    StartHub({{DEVICE_USER, PythonSasToken(HUB_KEY, WallSeconds() + 3600)}, {"hub", "hub-secret"}});
    MakeChannel(ConnectionString());
    ConnectChannel();
    bool seen = false;
    for (const auto& line : broker->LogLines()) {
        if (line.find(" as G-1 ") == std::string::npos) continue;
        seen = true;
        EXPECT_TRUE(line.rfind("New client connected from 127.0.0.1:", 0) == 0 ||
                    line.rfind("New client connected from ::1:", 0) == 0)
            << line;
        EXPECT_NE(line.find(" as G-1 (p2, c0, k60, u'" + DEVICE_USER + "')."), std::string::npos) << line;
    }
    EXPECT_TRUE(seen) << Dump();
    EXPECT_EQ(Logged("Connected to Azure IoT Hub"), 1u);

    ASSERT_EQ(HubPublish(TaskMessage()), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    const auto raw = FindLogLines(root.LogFile(), "Get raw message task: ");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_NE(raw[0].thread.find("TH:IOTConn"), std::string::npos) << raw[0].text;
    EXPECT_EQ(Logged("Message received: "), 1u);
    EXPECT_EQ(broker->CountLog("Received PUBLISH from G-1"), 0u);

    // The connection string's key and the token's signature never reach the log.
    const auto tries = FindLogLines(root.LogFile(), "Try to establish connection to ");
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_NE(tries[0].message.find("SharedAccessKey=****"), std::string::npos) << tries[0].message;
    const std::string token = PythonSasToken(HUB_KEY, WallSeconds() + 3600);
    const std::string signature = token.substr(token.find("&sig=") + 5, token.find("&se=") - token.find("&sig=") - 5);
    for (const auto& line : ReadLogLines(root.LogFile())) {
        EXPECT_EQ(line.find(HUB_KEY), std::string::npos) << line;
        EXPECT_EQ(line.find(signature), std::string::npos) << line;
    }
}

TEST_F(IoTHubTest, OversizedMessagesAreRefusedUnreadAndTheChannelGoesOn) {
    FixWallClock();
    StartHub({{DEVICE_USER, PythonSasToken(HUB_KEY, WallSeconds() + 3600)}, {"hub", "hub-secret"}});
    setenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING, "2048", 1);
    MakeChannel(ConnectionString());
    unsetenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING);
    ConnectChannel();
    const std::string over = TaskMessage(42) + std::string(4000, ' ');
    ASSERT_EQ(HubPublish(over), 0);
    ASSERT_EQ(HubPublish(TaskMessage(43)), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; })) << Dump();
    const auto refused = FindLogLines(root.LogFile(), "pushed message of ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");
    EXPECT_NE(refused[0].message.find("IoT Hub: pushed message of " + std::to_string(over.size()) + " bytes refused"),
              std::string::npos)
        << refused[0].message;
    EXPECT_EQ(Logged("Message received: "), 1u);
    EXPECT_EQ(channel->HandleMessage({DEVICE_TOPIC, over}), AzureIoTClient::ABANDONED);
    EXPECT_EQ(recorder.Count(), 1u);
}

TEST_F(IoTHubTest, WrongKeyIsABadCredential) {
    FixWallClock();
    StartHub({{DEVICE_USER, PythonSasToken(HUB_KEY, WallSeconds() + 3600)}, {"hub", "hub-secret"}});
    MakeChannel(ConnectionString(Base64Encode("another-key")));
    ASSERT_TRUE(channel->Initialize());
    channel->ListenForMessages();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "IoT Hub: bad credential. Verify the connection string."));
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_EQ(Logged("Connected to Azure IoT Hub"), 0u);
}

TEST_F(IoTHubTest, BlockedChannelAbandonsMessagesAndRefusesToInitialise) {
    StartHub();
    MakeChannel(ConnectionString());
    ConnectChannel();
    channel->SetBlocked(true);
    ASSERT_EQ(HubPublish(TaskMessage(1)), 0);
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Message abandoned"));
    EXPECT_EQ(recorder.Count(), 0u);
    channel->SetBlocked(false);
    ASSERT_EQ(HubPublish(TaskMessage(2)), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    EXPECT_EQ(recorder.Calls()[0].parameters.Get<std::uint32_t>(Korvel::Common::COMMON_PARAMETER_REQUEST_ID), 2u);

    AzureIoTClient blocked(ConnectionString(), recorder.Notify(), recorder.Installer());
    blocked.SetBlocked(true);
    EXPECT_FALSE(blocked.Initialize());
    EXPECT_EQ(Logged("Failed to initialize the platform beacuse the client is blocked the Agent is not registed"), 1u);
}

TEST_F(IoTHubTest, TaskSentWhileNoChannelExistsArrivesOnceAtTheNext) {
    StartHub();
    MakeChannel(ConnectionString());
    ConnectChannel();
    channel.reset();
    ASSERT_TRUE(broker->WaitForLog("Client G-1 disconnected."));
    ASSERT_EQ(HubPublish(TaskMessage(7)), 0);
    MakeChannel(ConnectionString());
    ConnectChannel(1);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; })) << Dump();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(recorder.Count(), 1u);
}

TEST_F(IoTHubTest, CertificatesThatDoNotProveTheHubAreRefused) {
    for (const std::string cert : {"wronghost", "selfsigned", "expired"}) {
        SCOPED_TRACE(cert);
        StartHub({}, cert);
        MakeChannel(ConnectionString());
        ASSERT_TRUE(channel->Initialize());
        channel->ListenForMessages();
        ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "IoT Hub: communication error. SDK will retry. Reason: 5"));
        EXPECT_FALSE(channel->IsConnected());
        EXPECT_EQ(broker->CountLog(" as G-1 "), 0u) << Dump();
        channel.reset();
        broker.reset();
        std::filesystem::remove_all(root.Root() / "hub");
        std::filesystem::remove(root.LogFile());
    }
}

TEST_F(IoTHubTest, UnreachableHubIsNoNetwork) {
    MakeChannel(ConnectionString());
    ASSERT_TRUE(channel->Initialize());
    channel->ListenForMessages();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "IoT Hub: no network. SDK will retry with backoff. Reason: 4"));
    EXPECT_FALSE(channel->IsConnected());
}

}  // namespace
