#include "Tests/DataTables/DataTablesFixture.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"

namespace Korvel::Testing {

void DataTablesTest::SetUp() {
    auto* logger = Korvel::Common::Logger::GetInstance();
    logger->SetLogNameAndLevel();
    logger->SetLogLevel(std::string("6"));
    std::filesystem::create_directories(DataBaseFile().parent_path());
    Korvel::Common::V2::DataBase::OpenDataBase(DataBaseFile().string());
}

void DataTablesTest::TearDown() { Korvel::Common::V2::DataBase::Close(); }

std::string DataTablesTest::Sql(const std::string& statements) const {
    // The fake command runner stands in for the agent's tools; the checker is real.
    Korvel::Common::Platform::CommandLine command;
    command.program = "sqlite3";
    command.arguments = {"-batch", DataBaseFile().string(), statements};
    const auto result = Korvel::Common::Platform::HostServices().commandRunner->Run(command);
    EXPECT_EQ(result.status, 0) << statements << "\n" << result.output;
    std::string output = result.output;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::vector<std::string> DataTablesTest::Logged(const std::string& level) const {
    std::vector<std::string> messages;
    for (const auto& text : ReadLogLines(root.LogFile())) {
        const auto line = ParseLogLine(text);
        if (!line || line->level != level) continue;
        std::string message = line->message;
        message.erase(message.find_last_not_of(' ') + 1);
        messages.push_back(line->function.substr(0, line->function.find('@')) + ": " + message);
    }
    return messages;
}

}  // namespace Korvel::Testing
