#include "Tests/PushChannels/IoTHubFixture.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

using namespace Korvel::Testing;

namespace {

/// The probe as a child process whose JSON lines are read one by one.
class ProbeProcess {
public:
    /// Runs the probe under the test's root.
    ProbeProcess(const std::filesystem::path& root, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"/usr/bin/env", "KORVEL_ROOT=" + root.string(), KORVEL_PUSH_CHANNEL_PROBE});
        _pid = Spawn(arguments, &_fd);
    }
    ~ProbeProcess() {
        if (_fd >= 0) close(_fd);
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    /// The next output line; empty at the end of the output.
    std::string Line() {
        std::string line;
        char c;
        while (read(_fd, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    int Wait() {
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int _pid = -1;
    int _fd = -1;
};

TEST_F(IoTHubTest, ProbePrintsTheCallsOfEitherChannel) {
    // MQTT: the task, then the installer request.
    MosquittoBroker::Options options;
    options.folder = root.Root() / "mqtt";
    MosquittoBroker mqtt(options);
    {
        ProbeProcess probe(root.Root(), {"mqtt", "--port", std::to_string(mqtt.Port()), "--guid", "G-1", "--topic",
                                         "agents/G-1/tasks", "--count", "2", "--seconds", "20"});
        const std::string first = probe.Line();
        ASSERT_EQ(first, R"({"event":"connected"})") << probe.Line();
        ASSERT_TRUE(mqtt.WaitForLog("G-1 1 agents/G-1/tasks"));
        ASSERT_EQ(mqtt.Publish("agents/G-1/tasks", TaskMessage(), 1), 0);
        ASSERT_EQ(mqtt.Publish("agents/G-1/tasks", R"({"type":32030,"value":0,"status":0})", 1), 0);
        const auto task = nlohmann::json::parse(probe.Line());
        EXPECT_EQ(task["event"], "notify");
        EXPECT_EQ(task["product"], 0);
        EXPECT_EQ(task["actionCode"], 504);
        EXPECT_EQ(task["delay"], 30);
        EXPECT_TRUE(task["date"].is_null());
        EXPECT_EQ(task["parameters"]["ProfileId"], "7");
        EXPECT_EQ(task["parameters"]["ParameterRequestId"], "42");
        EXPECT_EQ(task["parameters"]["ParameterTaskTimeStamp"], 1700000000);
        const auto request = nlohmann::json::parse(probe.Line());
        EXPECT_EQ(request["event"], "installer");
        EXPECT_EQ(request["code"], 0);
        EXPECT_EQ(probe.Wait(), 0);
    }
    // IoT Hub with the fixed clock: accepted only with the token of that time.
    const std::int64_t fixed = 1700000000;
    StartHub({{DEVICE_USER, PythonSasToken(HUB_KEY, fixed + 3600)}, {"hub", "hub-secret"}});
    ProbeProcess probe(root.Root(),
                       {"iothub", "--connection-string", ConnectionString(), "--port", std::to_string(broker->Port()),
                        "--fixed-clock", std::to_string(fixed), "--count", "1", "--seconds", "20"});
    ASSERT_EQ(probe.Line(), R"({"event":"connected"})") << Dump();
    ASSERT_EQ(HubPublish(TaskMessage(9)), 0);
    const auto task = nlohmann::json::parse(probe.Line());
    EXPECT_EQ(task["event"], "notify");
    EXPECT_EQ(task["parameters"]["ParameterRequestId"], "9");
    EXPECT_EQ(probe.Wait(), 0);
}

}  // namespace
