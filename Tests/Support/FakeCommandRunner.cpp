#include "Tests/Support/FakeCommandRunner.h"

#include "Tests/Support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Korvel::Testing {

namespace {

// The wait status of a child that exited with `status` (-1: it never started).
int WaitStatusOf(int status) { return status < 0 ? -1 : (status & 0xff) << 8; }

}  // namespace

void FakeCommandRunner::Answer(const std::string& command, std::string output, int status) {
    std::lock_guard lock(_mutex);
    _sequences.erase(command);
    _answers[command] = Platform::CommandResult{std::move(output), status, false, 0, WaitStatusOf(status)};
}

void FakeCommandRunner::AnswerResult(const std::string& command, Platform::CommandResult result) {
    if (result.waitStatus < 0) result.waitStatus = WaitStatusOf(result.status);
    std::lock_guard lock(_mutex);
    _sequences.erase(command);
    _answers[command] = std::move(result);
}

void FakeCommandRunner::AnswerInTurn(const std::string& command, std::vector<Platform::CommandResult> results) {
    for (auto& result : results)
        if (result.waitStatus < 0) result.waitStatus = WaitStatusOf(result.status);
    std::lock_guard lock(_mutex);
    _answers.erase(command);
    _sequences[command] = {std::move(results), 0};
}

void FakeCommandRunner::AnswerWithFixture(const std::string& command, const std::string& fixture, int status) {
    Answer(command, ReadFixture(fixture), status);
}

std::vector<std::string> FakeCommandRunner::Calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
}

std::vector<Platform::CommandLine> FakeCommandRunner::CommandLines() const {
    std::lock_guard lock(_mutex);
    return _commandLines;
}

std::vector<FakeCommandRunner::ShellAsCall> FakeCommandRunner::ShellAsCalls() const {
    std::lock_guard lock(_mutex);
    return _shellAsCalls;
}

std::string FakeCommandRunner::Join(const Platform::CommandLine& command) {
    std::string key = command.program;
    for (const auto& argument : command.arguments) key += " " + argument;
    return key;
}

Platform::CommandResult FakeCommandRunner::Lookup(const std::string& key) {
    std::lock_guard lock(_mutex);
    _calls.push_back(key);
    if (const auto sequence = _sequences.find(key); sequence != _sequences.end() && !sequence->second.first.empty()) {
        auto& [results, next] = sequence->second;
        const auto& result = results[std::min(next, results.size() - 1)];
        ++next;
        return result;
    }
    const auto found = _answers.find(key);
    if (found == _answers.end()) {
        ADD_FAILURE() << "unexpected command: " << key;
        return Platform::CommandResult{"", 127, false, 0, WaitStatusOf(127)};
    }
    return found->second;
}

Platform::CommandResult FakeCommandRunner::RunShell(const std::string& commandLine, std::chrono::milliseconds) {
    return Lookup(commandLine);
}

Platform::CommandResult FakeCommandRunner::RunShellAs(const std::string& commandLine, const Platform::UserEntry& user,
                                                      std::chrono::milliseconds) {
    {
        std::lock_guard lock(_mutex);
        _shellAsCalls.push_back({commandLine, user});
    }
    return Lookup(commandLine);
}

Platform::CommandResult FakeCommandRunner::Run(const Platform::CommandLine& command, std::chrono::milliseconds) {
    {
        std::lock_guard lock(_mutex);
        _commandLines.push_back(command);
    }
    auto result = Lookup(Join(command));
    if (command.outputFile) {
        // As the host runner does: the output goes to the file (0600), not into the result.
        std::ofstream file(*command.outputFile, std::ios::binary | std::ios::trunc);
        file << result.output;
        file.close();
        std::filesystem::permissions(*command.outputFile,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        result.output.clear();
    }
    return result;
}

std::optional<std::uint64_t> FakeCommandRunner::Start(const Platform::CommandLine& command) {
    std::uint64_t pid = 0;
    {
        std::lock_guard lock(_mutex);
        _commandLines.push_back(command);
        pid = _startedPid;
    }
    if (Lookup(Join(command)).status != 0) return std::nullopt;
    return pid;
}

void FakeCommandRunner::SetStartedPid(std::uint64_t pid) {
    std::lock_guard lock(_mutex);
    _startedPid = pid;
}

}  // namespace Korvel::Testing
