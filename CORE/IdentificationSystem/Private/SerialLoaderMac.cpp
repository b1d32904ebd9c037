#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"

#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64Coder.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"

#include <boost/property_tree/ptree.hpp>

#include <iostream>

namespace Korvel::CORE {

namespace {

constexpr const char* PLATFORM_EXPERT = "IOPlatformExpertDevice";
constexpr const char* BASEBOARD_SERIAL_KEY = "mlb-serial-number";
constexpr const char* CHIP_ID_KEY = "unique-chip-id";
constexpr const char* ANSWER_WHITE_SPACE = " \t\n\r\f\v";

std::string TrimmedAnswer(const std::string& text) {
    const auto first = text.find_first_not_of(ANSWER_WHITE_SPACE);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(ANSWER_WHITE_SPACE) - first + 1);
}

}  // namespace

std::string SerialLoaderMac::ValueOfAnswer(const std::string& output) {
    if (output.empty()) return {};
    // Pieces between runs of colons: the label is the first, the value the second.
    const auto colon = output.find(':');
    if (colon == std::string::npos) return {};
    const auto start = output.find_first_not_of(':', colon);
    if (start == std::string::npos) return {};
    const auto end = output.find(':', start);
    return TrimmedAnswer(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string SerialLoaderMac::ProcessComand(const std::string& command) {
    return ValueOfAnswer(Common::CommandRunner::ExecCommand(command));
}

std::string SerialLoaderMac::ChipIdOfDeviceTree(const std::string& dump) {
    try {
        boost::property_tree::ptree tree;
        Common::MacXMLToJSONParser parser(dump, tree);
        parser.Parse("plist");
        const auto node = Common::MacXMLToJSONParser::SearchNode(tree, CHIP_ID_KEY);
        if (!node) return {};
        std::string printable;
        for (const auto& piece : Common::Base64Coder::DecodeStringBytes(node->data())) printable += piece;
        return printable;
    } catch (const std::exception& error) {
        KLOG_DBG(std::string("Unable to read the device tree: ") + error.what());
        return {};
    }
}

std::string SerialLoaderMac::GetProcessorSerial() {
    const std::string name = ProcessComand(CHIP_COMMAND);
    return name + " " + ChipIdOfDeviceTree(Common::CommandRunner::ExecCommand(DEVICE_TREE_COMMAND));
}

std::string SerialLoaderMac::GetChassisSerial() { return ProcessComand(SERIAL_COMMAND); }

std::string SerialLoaderMac::GetSystemSerial() { return ProcessComand(SERIAL_COMMAND); }

std::string SerialLoaderMac::GetBaseBoardSerial() {
    using Common::Platform::CfValue;
    auto& registry = Common::Platform::Registry();
    const auto service = registry.MatchingService(PLATFORM_EXPERT);
    if (service == 0) {
        std::cout << "No \"" << PLATFORM_EXPERT << "\" IOService in IORegistry" << std::endl;
        return {};
    }
    std::string serial;
    if (const auto properties = registry.Properties(service);
        properties && properties->kind == CfValue::Kind::Dictionary) {
        for (const auto& [key, value] : properties->dictionary) {
            if (key.kind != CfValue::Kind::String || key.text != BASEBOARD_SERIAL_KEY) continue;
            if (value.kind == CfValue::Kind::Data) serial = value.text.substr(0, value.text.find('\0'));
            break;
        }
    }
    registry.Release(service);
    return serial;
}

}  // namespace Korvel::CORE
