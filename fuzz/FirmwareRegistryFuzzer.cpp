// The asset-inventory collectors that read the hardware registry, tool output and login records:
// the firmware record of a machine without an SMBIOS table, the video cards and the machine facts.
// The input scripts all three: the registry's property values (any kind, nested), what each tool
// prints, and the login records; then every collector runs over them.
#include "Base/Common/Platform/Platform.h"
#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"
#include "Modules/TABULO/Inventory/SystemSection.h"
#include "Modules/TABULO/Inventory/VideoSection.h"

#include "fuzz/FuzzLogging.h"
#include "fuzz/ScriptedCommands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Platform = Korvel::Common::Platform;
using Platform::CfValue;
using Platform::RegistryObject;

/// A registry of a few entries with a class, a parent and properties; every handle is an entry's
/// index plus one, iterators live above ITERATOR_BASE.
class ScriptedRegistry : public Platform::IRegistry {
public:
    struct Entry {
        std::string className;
        Platform::CfValuePtr properties;
        RegistryObject parent = 0;
    };
    std::vector<Entry> entries;

    void Reset() {
        entries.clear();
        _iterators.clear();
    }

    RegistryObject MatchingService(const std::string& className) override {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].className == className) return static_cast<RegistryObject>(i + 1);
        return 0;
    }
    RegistryObject MatchingServices(const std::string& className) override {
        std::vector<RegistryObject> matches;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].className == className) matches.push_back(static_cast<RegistryObject>(i + 1));
        _iterators.push_back({std::move(matches), 0});
        return ITERATOR_BASE + static_cast<RegistryObject>(_iterators.size() - 1);
    }
    RegistryObject IteratorNext(RegistryObject iterator) override {
        if (iterator < ITERATOR_BASE || iterator - ITERATOR_BASE >= _iterators.size()) __builtin_trap();
        auto& [matches, next] = _iterators[iterator - ITERATOR_BASE];
        return next < matches.size() ? matches[next++] : 0;
    }
    RegistryObject ChildIterator(RegistryObject) override { return 0; }
    RegistryObject FirstChild(RegistryObject) override { return 0; }
    std::string Name(RegistryObject) override { return {}; }
    Platform::CfValuePtr Properties(RegistryObject entry) override { return Find(entry).properties; }
    RegistryObject Parent(RegistryObject entry) override { return Find(entry).parent; }
    void Release(RegistryObject) override {}

private:
    static constexpr RegistryObject ITERATOR_BASE = 0x10000;

    const Entry& Find(RegistryObject entry) const {
        if (entry == 0 || entry > entries.size()) __builtin_trap();
        return entries[entry - 1];
    }

    std::vector<std::pair<std::vector<RegistryObject>, std::size_t>> _iterators;
};

class ScriptedLogins : public Platform::ILoginRecords {
public:
    std::vector<Platform::LoginRecord> records;
    std::vector<Platform::LoginRecord> Entries() const override { return records; }
};

/// The input read front to back: bytes, and texts as a length (one byte, or two for tool output,
/// little-endian) followed by that many bytes. Past the end every read gives zero or "".
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    bool Empty() const { return _next >= _size; }
    std::uint8_t Byte() { return Empty() ? 0 : _data[_next++]; }
    bool Flag() { return Byte() & 1; }
    /// A number from 0 to `most`.
    std::size_t Below(std::size_t most) { return Byte() % (most + 1); }
    std::int64_t Integer() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return static_cast<std::int64_t>(value);
    }
    std::string Text() { return Take(Byte()); }
    std::string LongText() {
        const std::size_t low = Byte();
        return Take(low | static_cast<std::size_t>(Byte()) << 8);
    }

private:
    std::string Take(std::size_t length) {
        length = std::min(length, _size - std::min(_next, _size));
        std::string text(reinterpret_cast<const char*>(_data) + _next, length);
        _next += length;
        return text;
    }

    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _next = 0;
};

// The keys the collectors look up, so that most generated properties are ones they read.
constexpr std::array<const char*, 8> KEYS = {"time-stamp",      "manufacturer", "VRAM,totalMB", "CFBundleIdentifier",
                                             "IOProviderClass", "model",        "vendor-id",    "name"};

CfValue Value(Input& in, int depth);

CfValue Key(Input& in) {
    if (in.Flag()) return CfValue::String(KEYS[in.Below(KEYS.size() - 1)]);
    return Value(in, 2);
}

CfValue Pairs(Input& in, int depth, std::size_t most) {
    CfValue dictionary = CfValue::Dictionary();
    const auto count = in.Below(most);
    for (std::size_t i = 0; i < count && !in.Empty(); ++i) {
        CfValue key = Key(in);
        dictionary.dictionary.emplace_back(std::move(key), Value(in, depth + 1));
    }
    return dictionary;
}

CfValue Value(Input& in, int depth) {
    switch (in.Below(6)) {
        case 0:
            return CfValue::String(in.Text());
        case 1: {
            const auto type = static_cast<CfValue::NumberType>(1 + in.Below(15));
            CfValue number = CfValue::Integer(in.Integer(), type);
            if (number.IsFloatingNumber()) number.real = static_cast<double>(number.integer) / 1024;
            return number;
        }
        case 2:
            return CfValue::Boolean(in.Flag());
        case 3:
            return CfValue::Data(in.Text());
        case 4:
            return CfValue::Date(in.Text());
        case 5: {
            CfValue array = CfValue::Array();
            const auto count = depth < 3 ? in.Below(4) : 0;
            for (std::size_t i = 0; i < count && !in.Empty(); ++i) array.array.push_back(Value(in, depth + 1));
            return array;
        }
        default:
            return depth < 3 ? Pairs(in, depth, 4) : CfValue::Dictionary();
    }
}

Platform::CfValuePtr Properties(Input& in) {
    // Mostly the dictionary a registry entry has; sometimes no properties or a value of another kind.
    switch (in.Below(7)) {
        case 0:
            return nullptr;
        case 1:
            return std::make_shared<const CfValue>(Value(in, 0));
        default:
            return std::make_shared<const CfValue>(Pairs(in, 0, 8));
    }
}

struct Scripted {
    std::shared_ptr<ScriptedRegistry> registry = std::make_shared<ScriptedRegistry>();
    std::shared_ptr<ScriptedCommands> commands = std::make_shared<ScriptedCommands>();
    std::shared_ptr<ScriptedLogins> logins = std::make_shared<ScriptedLogins>();
};

Scripted& Install() {
    static Scripted* scripted = [] {
        auto* made = new Scripted;
        Platform::Services services;
        services.registry = made->registry;
        services.commandRunner = made->commands;
        services.loginRecords = made->logins;
        Platform::Replace(std::move(services));
        return made;
    }();
    return *scripted;
}

void Script(Scripted& scripted, Input& in) {
    using Korvel::Tabulo::AlternativeBiosSection;
    using Korvel::Tabulo::SystemSection;
    using Korvel::Tabulo::VideoSection;
    scripted.registry->Reset();
    if (in.Flag()) scripted.registry->entries.push_back({AlternativeBiosSection::PLATFORM_CLASS, Properties(in), 0});
    const auto cards = in.Below(3);
    for (std::size_t i = 0; i < cards && !in.Empty(); ++i) {
        RegistryObject parent = 0;
        if (in.Flag()) {
            scripted.registry->entries.push_back({"IOPCIDevice", Properties(in), 0});
            parent = static_cast<RegistryObject>(scripted.registry->entries.size());
        }
        scripted.registry->entries.push_back({VideoSection::ACCELERATOR_CLASS, Properties(in), parent});
    }

    const std::array<std::string, 10> commands = {
        AlternativeBiosSection::HARDWARE_COMMAND,
        AlternativeBiosSection::DEVICE_TREE_COMMAND,
        VideoSection::ReportLine(VideoSection::DISPLAYS_REPORT, "Vendor"),
        VideoSection::ReportLine(VideoSection::DISPLAYS_REPORT, "Chipset Model"),
        VideoSection::ReportLine(VideoSection::HARDWARE_REPORT, "Version"),
        VideoSection::ReportLine(VideoSection::HARDWARE_REPORT, "EFI Driver Version"),
        "scutil --get ComputerName",
        SystemSection::DOMAIN_COMMAND,
        SystemSection::WORKGROUP_COMMAND,
        SystemSection::DESCRIPTION_COMMAND};
    scripted.commands->outputs.clear();
    for (const auto& command : commands) scripted.commands->outputs[command] = in.LongText();

    scripted.logins->records.clear();
    const auto logins = in.Below(4);
    for (std::size_t i = 0; i < logins && !in.Empty(); ++i) {
        Platform::LoginRecord record;
        record.type = 7;
        record.user = in.Text();
        record.seconds = in.Integer();
        scripted.logins->records.push_back(std::move(record));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    Scripted& scripted = Install();
    Input in(data, size);
    Script(scripted, in);

    Korvel::Tabulo::SmBiosInfo bios;
    try {
        Korvel::Tabulo::AlternativeBiosSection().GetInfo(bios);
    } catch (const std::exception&) {
        // Tool output of another shape is rejected by the property-list parser: the reader's answer.
    }
    std::list<Korvel::Tabulo::VideoInfo> cards;
    Korvel::Tabulo::VideoSection().GetInfo(cards);
    if (cards.size() > 3) __builtin_trap();
    Korvel::Tabulo::SystemInfo facts;
    Korvel::Tabulo::SystemSection().GetInfo(facts);
    return 0;
}
