#include "Modules/TABULO/Inventory/EdidFunctions.h"

#include <ctime>
#include <sstream>

namespace Korvel::Tabulo {

namespace {

// The part of a text from `first` on, at most `count` characters; empty past its end.
std::string Digits(const std::string& hex, std::size_t first, std::size_t count) {
    return first >= hex.size() ? std::string() : hex.substr(first, count);
}

}  // namespace

std::int32_t hex2num(const std::string& hex) {
    std::istringstream stream(hex);
    std::int32_t value = 0;
    stream >> std::hex >> value;  // 0 without a number, the largest value past it
    return value;
}

Descriptor getDescriptor(const std::string& hex) {
    Descriptor descriptor;
    const std::string tag = Digits(hex, 6, 2);
    if (tag == "fe" || tag == "ff")
        descriptor.kind = Descriptor::Kind::Serial;
    else if (tag == "fc")
        descriptor.kind = Descriptor::Kind::Name;
    else
        return descriptor;
    for (std::size_t digit = 10; digit < hex.size(); digit += 2)
        descriptor.text +=
            wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(hex2num(hex.substr(digit, 2)))));
    return descriptor;
}

wxString getIDManufacturer(const std::string& hex) {
    const std::int32_t value = hex2num(Digits(hex, 0, 4));
    wxString code;
    for (int group = 2; group >= 0; --group)
        code += wxUniChar(static_cast<unsigned int>(((value >> (5 * group)) & 31) + 64));
    return code;
}

wxString getProductCode(const std::string& hex) {
    if (hex.size() < 4) return wxString::FromUTF8(hex);
    return wxString::FromUTF8(hex.substr(2, 2) + hex.substr(0, 2));
}

wxString getEDIDVersion(const std::string& hex) {
    return wxString::FromUTF8(std::to_string(hex2num(Digits(hex, 0, 2))) + "." +
                              std::to_string(hex2num(Digits(hex, 2, 2))));
}

wxString getName(const std::vector<Descriptor>& descriptors) {
    for (const auto& descriptor : descriptors)
        if (descriptor.kind == Descriptor::Kind::Name) return descriptor.text;
    return {};
}

wxString getSerial(const std::vector<Descriptor>& descriptors, const std::string& serialField) {
    for (const auto& descriptor : descriptors)
        if (descriptor.kind == Descriptor::Kind::Serial) return descriptor.text;
    return wxString::FromUTF8(std::to_string(hex2num(serialField)));
}

std::int32_t getDate(const std::string& hex) {
    if (hex.size() < 2) return 0;
    const std::int32_t week = hex2num(hex.substr(0, 2));
    const std::int32_t years = hex2num(Digits(hex, 2, 2));
    std::tm local{};
    local.tm_mday = 1;
    local.tm_mon = week / 4;
    local.tm_year = 90 + years;
    local.tm_isdst = 0;
    return static_cast<std::int32_t>(std::mktime(&local));
}

}  // namespace Korvel::Tabulo
