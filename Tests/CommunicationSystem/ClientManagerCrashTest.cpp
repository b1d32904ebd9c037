#include "Base/Common/Security/Base64.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <random>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ManagementServer;
using Korvel::Testing::RunProgram;
using Korvel::Testing::Spawn;
using Korvel::Testing::WriteFile;
using Json = nlohmann::json;

namespace crash_test {

constexpr unsigned long MESSAGES = 150;
constexpr int FILES = 6;

// The driver (the probe's "client drive") as a real process, killed by its pid.
class Driver {
public:
    explicit Driver(const std::vector<std::string>& argv) : _pid(Spawn(argv, &_output)) {
        ::fcntl(_output, F_SETFL, ::fcntl(_output, F_GETFL) | O_NONBLOCK);
    }
    ~Driver() {
        if (!_ended) Kill();
        ::close(_output);
    }
    /// True once the process has ended (reaped).
    bool Ended() {
        if (_ended) return true;
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _ended = true;
            _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return _ended;
    }
    void Kill() {
        if (Ended()) return;
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _ended = true;
        _exitCode = -1;
    }
    /// What the process printed so far (standard output and error).
    const std::string& Output() {
        Drain();
        return _text;
    }
    /// Waits (bounded) for the end; the exit code, -1 when killed or still running.
    int Wait(std::chrono::seconds limit) {
        // The output is read all along, so a talkative driver never blocks on a full pipe.
        for (auto waited = 0ms; waited < limit && !Ended(); waited += 20ms) {
            Drain();
            std::this_thread::sleep_for(20ms);
        }
        return _ended ? _exitCode : -1;
    }

private:
    void Drain() {
        char buffer[4096];
        for (ssize_t n; (n = ::read(_output, buffer, sizeof(buffer))) > 0;)
            _text.append(buffer, static_cast<std::size_t>(n));
    }

    std::string _text;
    int _output = -1;
    int _pid;
    bool _ended = false;
    int _exitCode = -1;
};

class CrashSafety : public Korvel::Testing::ClientManagerFixture {
protected:
    CrashSafety() {
        setenv("KORVEL_ROOT", root.Root().c_str(), 1);
        setenv("KORVEL_TESTING", "1", 1);
    }
    ~CrashSafety() override {
        unsetenv("KORVEL_ROOT");
        unsetenv("KORVEL_TESTING");
    }

    std::vector<Json> Log() const { return node->Requests(); }
    // The message numbers the node received, in order.
    std::vector<unsigned long> Received() const {
        std::vector<unsigned long> numbers;
        for (const auto& entry : Log()) {
            if (!entry.contains("target") || !entry.at("target").get<std::string>().ends_with("/processMessage"))
                continue;
            // A driver killed while writing leaves a cut body: the node never took that request.
            const auto body = Json::parse(entry.at("body").get<std::string>(), nullptr, false);
            if (body.is_discarded() || !body.contains("message")) continue;
            const auto text = Base64Decode(body.at("message").get<std::string>());
            numbers.push_back(std::stoul(text.substr(text.find('-') + 1)));
        }
        return numbers;
    }
    std::vector<std::string> UploadedHashes() const {
        std::vector<std::string> hashes;
        for (const auto& entry : Log())
            if (entry.contains("payloadSha256")) hashes.push_back(entry.at("payloadSha256"));
        return hashes;
    }
    std::size_t Count(const std::string& key) const {
        std::size_t count = 0;
        for (const auto& entry : Log())
            if (entry.contains("answer") && !entry.contains("event") && entry.at("answer") == key) ++count;
        return count;
    }
    bool Answered(const std::string& key) const {
        for (const auto& entry : Log())
            if (entry.contains("event") && entry.at("answer") == key) return true;
        return false;
    }
    // The next message to queue: one past the highest number the node or the table has seen.
    unsigned long NextToQueue() {
        unsigned long highest = 0;
        for (auto number : Received()) highest = std::max(highest, number);
        std::istringstream queued(Sql("select value from OUTPUT_MQ"));
        for (std::string line; std::getline(queued, line);)
            if (!line.empty()) highest = std::max(highest, std::stoul(line.substr(line.find('-') + 1)));
        return highest + 1;
    }
    std::unique_ptr<Driver> Start() {
        return std::make_unique<Driver>(std::vector<std::string>{KORVEL_PROBE, "client", "--interval-ms", "0", "drive",
                                                                 NodeUrl(*node), std::to_string(NextToQueue()),
                                                                 std::to_string(MESSAGES), ".jsontabulo"});
    }
    // Runs the driver until `when` holds (bounded), then kills it.
    void RunAndKillWhen(const std::function<bool()>& when) {
        auto driver = Start();
        for (int i = 0; i < 15000 && !driver->Ended() && !when(); ++i) {
            driver->Output();
            std::this_thread::sleep_for(1ms);
        }
        driver->Kill();
        ++kills;
    }
    // The values in the order of their first arrival; every later arrival of a value counts as a repeat.
    // (A killed driver's last request can reach the node's log after its successor's first ones.)
    static std::vector<std::string> WithoutRepeats(const std::vector<std::string>& values, std::size_t& repeats) {
        std::vector<std::string> kept;
        std::set<std::string> seen;
        for (const auto& value : values) {
            if (seen.insert(value).second)
                kept.push_back(value);
            else
                ++repeats;
        }
        return kept;
    }

    ManagementServer* node = nullptr;
    int kills = 0;
};

TEST_F(CrashSafety, KilledDriversLoseAndRepeatNothingButTheItemInFlight) {
    // Message 9 (post index 8) and file 3 (upload index 2) are held by the node for 20 s.
    Json posts = Json::array(), uploads = Json::array();
    // (The last answer of a list repeats, so each list ends with a prompt one.)
    for (int i = 0; i < 30; ++i) posts.push_back({{"json", {{"result", "0"}}}, {"delay", i == 8 ? 20 : 0}});
    for (int i = 0; i < 4; ++i) uploads.push_back({{"uploadCount", true}, {"delay", i == 2 ? 20 : 0}});
    ManagementServer::Options options;
    options.folder = root.Root() / "node";
    options.scenario = Json{
        {"routes",
         {{"POST /CommunicationNodeV2/processMessage", posts}, {"POST /CommunicationNodeV2/uploadFilev2", uploads}}}};
    options.tls = true;
    options.logAnswers = true;
    nodes.push_back(std::make_unique<ManagementServer>(options));
    node = nodes.back().get();

    const auto out = root.ServiceDir("out");
    std::filesystem::create_directories(out);
    std::vector<std::string> expectedHashes;
    auto when = std::filesystem::file_time_type::clock::now() - 1h;
    for (int i = 1; i <= FILES; ++i) {
        const auto file = out / ("f" + std::to_string(i) + ".jsontabulo");
        WriteFile(file, std::string(1000 * i, static_cast<char>('a' + i)));
        std::filesystem::last_write_time(file, when + std::chrono::seconds(i));
        std::string sum;
        ASSERT_EQ(RunProgram({"/usr/bin/sha256sum", file.string()}, &sum), 0);
        expectedHashes.push_back(sum.substr(0, 64));
    }

    const std::string uploadKey = "POST /CommunicationNodeV2/uploadFilev2 #2";
    const std::string heldPost = "POST /CommunicationNodeV2/processMessage #8";
    // While the node holds its answer to an upload, and to a post.
    RunAndKillWhen([&] { return Count(uploadKey) > 0; });
    RunAndKillWhen([&] { return Count(heldPost) > 0; });
    // Right after the node answered a post.
    RunAndKillWhen([&] { return Answered("POST /CommunicationNodeV2/processMessage #20"); });
    // At bounded random moments, queueing bursts included.
    std::mt19937 random(20261216);
    for (int i = 0; i < 6; ++i) {
        const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 200)(random));
        const auto start = std::chrono::steady_clock::now();
        RunAndKillWhen([&] { return std::chrono::steady_clock::now() - start >= delay; });
    }
    auto last = Start();
    const int lastExit = last->Wait(120s);
    ASSERT_EQ(lastExit, 0) << "the last run empties the queue and the outbox; its output:\n" << last->Output();

    std::vector<std::string> numbers;
    for (auto number : Received()) numbers.push_back(std::to_string(number));
    std::size_t repeats = 0;
    std::vector<std::string> expectedNumbers;
    for (unsigned long i = 1; i <= MESSAGES; ++i) expectedNumbers.push_back(std::to_string(i));
    EXPECT_EQ(WithoutRepeats(numbers, repeats), expectedNumbers);
    EXPECT_EQ(WithoutRepeats(UploadedHashes(), repeats), expectedHashes);
    EXPECT_LE(repeats, static_cast<std::size_t>(kills)) << "at most the item in flight comes again, once a kill";

    EXPECT_EQ(Sql("select count(*) from OUTPUT_MQ"), "0");
    EXPECT_EQ(Sql("pragma integrity_check"), "ok");
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

}  // namespace crash_test
