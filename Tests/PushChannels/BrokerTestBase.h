#pragma once

#include "Tests/PushChannels/PushChannelHarness.h"
#include "Tests/Support/MosquittoBroker.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Korvel::Testing {

/// What every push-channel test against mosquitto has: its root with the host clock, the agent's
/// log at level 5, the broker and the recording callbacks.
class BrokerTestBase : public testing::Test {
protected:
    void SetUp() override {
        root.UseHostClock();
        Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
        Korvel::Common::Logger::GetInstance()->SetLogLevel(std::string("5"));
    }

    /// The broker's log, for failure messages.
    std::string Dump() const {
        std::string text;
        for (const auto& line : broker->LogLines()) text += line + "\n";
        return text;
    }
    /// Number of agent log lines that contain `needle`.
    std::size_t Logged(const std::string& needle) const { return CountAgentLog(root.LogFile(), needle); }

    TestRoot root;
    std::unique_ptr<MosquittoBroker> broker;
    PushRecorder recorder;
};

}  // namespace Korvel::Testing
