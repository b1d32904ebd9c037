#include "Tests/Support/AppleSmBiosService.h"

#include "Tests/Support/Fixtures.h"

#include <string>

namespace Korvel::Testing {

namespace {

std::string HexOfBytes(const SmbiosBuilder::Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) text += {digits[byte >> 4], digits[byte & 15]};
    return text;
}

}  // namespace

void ServeAppleSmBios(TestRoot& root, const std::optional<SmbiosBuilder::Bytes>& entryPoint,
                      const std::optional<SmbiosBuilder::Bytes>& table) {
    std::string properties;
    if (entryPoint) properties += R"(["SMBIOS-EPS", {"data": ")" + HexOfBytes(*entryPoint) + R"("}])";
    if (table)
        properties +=
            std::string(properties.empty() ? "" : ",") + R"(["SMBIOS", {"data": ")" + HexOfBytes(*table) + R"("}])";
    const auto file = root.Root() / "ioreg.json";
    WriteFile(file, R"({"name": "Root", "class": "IORegistryEntry", "children": [
            {"name": "AppleSMBIOS", "class": "AppleSMBIOS", "properties": [)" +
                        properties + "]}]}");
    root.registry->Load(file);
}

void ServeAppleSmBios(TestRoot& root, const SmbiosBuilder& builder) {
    ServeAppleSmBios(root, builder.EntryPoint(), builder.Table());
}

}  // namespace Korvel::Testing
