#include "Tests/Tools/SmBiosDump.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Platform.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace Korvel::Probe {

namespace {

namespace Platform = Korvel::Common::Platform;
using Korvel::Common::SmBios;

/// A registry holding one "AppleSMBIOS" service with the entry point and table of a
/// "dmidecode --dump-bin" file (2.x entry point at 0, table at the entry point's address).
class DumpRegistry : public Platform::IRegistry {
public:
    DumpRegistry(std::string entryPoint, std::string table) {
        _properties = std::make_shared<Platform::CfValue>(Platform::CfValue::Dictionary(
            {{Platform::CfValue::String("SMBIOS-EPS"), Platform::CfValue::Data(std::move(entryPoint))},
             {Platform::CfValue::String("SMBIOS"), Platform::CfValue::Data(std::move(table))}}));
    }
    Platform::RegistryObject MatchingService(const std::string& className) override {
        return className == "AppleSMBIOS" ? SERVICE : 0;
    }
    Platform::RegistryObject ChildIterator(Platform::RegistryObject) override { return 0; }
    Platform::RegistryObject IteratorNext(Platform::RegistryObject) override { return 0; }
    Platform::RegistryObject FirstChild(Platform::RegistryObject) override { return 0; }
    std::string Name(Platform::RegistryObject entry) override { return entry == SERVICE ? "AppleSMBIOS" : ""; }
    Platform::CfValuePtr Properties(Platform::RegistryObject entry) override {
        return entry == SERVICE ? _properties : nullptr;
    }
    void Release(Platform::RegistryObject) override {}

private:
    static constexpr Platform::RegistryObject SERVICE = 1;
    Platform::CfValuePtr _properties;
};

/// No physical-memory device, so that the table comes from the dump.
class NoPhysicalMemory : public Platform::IPhysicalMemory {
public:
    bool Exists() const override { return false; }
    int Open() override { return -1; }
    std::optional<std::vector<std::uint8_t>> Read(int, std::uint64_t, std::size_t) override { return std::nullopt; }
    void Close(int) override {}
};

}  // namespace

bool ServeDump(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << file << '\n';
        return false;
    }
    const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (dump.size() < SmBios::ENTRY_POINT_SIZE || dump.compare(0, 4, "_SM_") != 0) {
        std::cerr << file << " does not start with an SMBIOS 2.x entry point\n";
        return false;
    }
    std::size_t address = 0;
    for (int i = 3; i >= 0; --i) address = address << 8 | static_cast<unsigned char>(dump[24 + i]);
    if (address < SmBios::ENTRY_POINT_SIZE || address > dump.size()) address = 0x20;
    Platform::Services services = Platform::Current();
    services.registry = std::make_shared<DumpRegistry>(dump.substr(0, SmBios::ENTRY_POINT_SIZE), dump.substr(address));
    services.physicalMemory = std::make_shared<NoPhysicalMemory>();
    Platform::Replace(std::move(services));
    return true;
}

}  // namespace Korvel::Probe
