#include "Tests/Support/FakeRegistry.h"

#include "Tests/Support/Fixtures.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Korvel::Testing {

namespace {

using Korvel::Common::Platform::CfValue;
using NumberType = CfValue::NumberType;

const std::map<std::string, NumberType> NUMBER_TYPES = {
    {"SInt8", NumberType::SInt8},    {"SInt16", NumberType::SInt16},     {"SInt32", NumberType::SInt32},
    {"SInt64", NumberType::SInt64},  {"Float32", NumberType::Float32},   {"Float64", NumberType::Float64},
    {"Char", NumberType::Char},      {"Short", NumberType::Short},       {"Int", NumberType::Int},
    {"Long", NumberType::Long},      {"LongLong", NumberType::LongLong}, {"Float", NumberType::Float},
    {"Double", NumberType::Double},  {"CFIndex", NumberType::CFIndex},   {"NSInteger", NumberType::NSInteger},
    {"CGFloat", NumberType::CGFloat}};

std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hex data in registry fixture");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

CfValue ToValue(const nlohmann::json& json);

std::vector<std::pair<CfValue, CfValue>> ToPairs(const nlohmann::json& pairs) {
    std::vector<std::pair<CfValue, CfValue>> result;
    for (const auto& pair : pairs) {
        if (!pair.is_array() || pair.size() != 2)
            throw std::runtime_error("registry fixture pair must be [key, value]");
        result.emplace_back(ToValue(pair[0]), ToValue(pair[1]));
    }
    return result;
}

CfValue ToValue(const nlohmann::json& json) {
    if (json.is_string()) return CfValue::String(json.get<std::string>());
    if (json.is_boolean()) return CfValue::Boolean(json.get<bool>());
    if (json.is_array()) {
        CfValue array = CfValue::Array();
        for (const auto& item : json) array.array.push_back(ToValue(item));
        return array;
    }
    if (json.is_object()) {
        if (json.contains("dict")) return CfValue::Dictionary(ToPairs(json["dict"]));
        if (json.contains("data")) return CfValue::Data(FromHex(json["data"].get<std::string>()));
        if (json.contains("date")) return CfValue::Date(json["date"].get<std::string>());
        if (json.contains("type")) {
            const auto type = NUMBER_TYPES.at(json["type"].get<std::string>());
            CfValue number = CfValue::Integer(0, type);
            if (number.IsFloatingNumber())
                number.real = json["value"].get<double>();
            else
                number.integer = json["value"].get<std::int64_t>();
            return number;
        }
    }
    throw std::runtime_error("unknown value in registry fixture: " + json.dump());
}

}  // namespace

Korvel::Common::Platform::CfValue FakeRegistry::FixtureValue(const std::string& json) {
    return ToValue(nlohmann::json::parse(json));
}

void FakeRegistry::Load(const std::filesystem::path& file) {
    const auto document = nlohmann::json::parse(ReadFile(file));
    std::lock_guard lock(_mutex);
    _nodes.clear();
    // Depth-first numbering from 1, so a node's handle is its index plus one.
    const auto add = [this](const auto& self, const nlohmann::json& json) -> RegistryObject {
        const auto handle = static_cast<RegistryObject>(_nodes.size() + 1);
        _nodes.push_back({json.value("name", ""), json.value("class", ""), nullptr, {}});
        _nodes.back().properties = std::make_shared<const CfValue>(CfValue::Dictionary(
            json.contains("properties") ? ToPairs(json["properties"]) : std::vector<std::pair<CfValue, CfValue>>{}));
        std::vector<RegistryObject> children;
        if (json.contains("children"))
            for (const auto& child : json["children"]) children.push_back(self(self, child));
        _nodes[handle - 1].children = std::move(children);
        return handle;
    };
    add(add, document);
}

FakeRegistry::RegistryObject FakeRegistry::EntryNamed(const std::string& name) const {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].name == name) return static_cast<RegistryObject>(i + 1);
    return 0;
}

const FakeRegistry::Node* FakeRegistry::Find(RegistryObject entry) const {
    if (entry == 0 || entry > _nodes.size()) return nullptr;
    return &_nodes[entry - 1];
}

FakeRegistry::RegistryObject FakeRegistry::HandOut(RegistryObject object) {
    if (object != 0) ++_held[object];
    return object;
}

std::map<FakeRegistry::RegistryObject, int> FakeRegistry::Outstanding() const {
    std::lock_guard lock(_mutex);
    std::map<RegistryObject, int> outstanding;
    for (const auto& [object, count] : _held)
        if (count != 0) outstanding[object] = count;
    return outstanding;
}

std::vector<std::string> FakeRegistry::Problems() const {
    std::lock_guard lock(_mutex);
    return _problems;
}

int FakeRegistry::ReleaseCount(RegistryObject entry) const {
    std::lock_guard lock(_mutex);
    const auto found = _released.find(entry);
    return found == _released.end() ? 0 : found->second;
}

FakeRegistry::RegistryObject FakeRegistry::MatchingService(const std::string& className) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].className == className) return HandOut(static_cast<RegistryObject>(i + 1));
    return 0;
}

FakeRegistry::RegistryObject FakeRegistry::ChildIterator(RegistryObject entry) {
    std::lock_guard lock(_mutex);
    if (Find(entry) == nullptr) return 0;
    const RegistryObject handle = _nextIterator++;
    _iterators[handle] = {entry, 0, {}, false};
    return HandOut(handle);
}

FakeRegistry::RegistryObject FakeRegistry::IteratorNext(RegistryObject iterator) {
    std::lock_guard lock(_mutex);
    const auto found = _iterators.find(iterator);
    if (found == _iterators.end()) return 0;
    if (found->second.matching) {
        if (found->second.next >= found->second.matches.size()) return 0;
        return HandOut(found->second.matches[found->second.next++]);
    }
    const Node* node = Find(found->second.entry);
    if (found->second.next >= node->children.size()) return 0;
    return HandOut(node->children[found->second.next++]);
}

FakeRegistry::RegistryObject FakeRegistry::FirstChild(RegistryObject entry) {
    std::lock_guard lock(_mutex);
    const Node* node = Find(entry);
    if (node == nullptr || node->children.empty()) return 0;
    return HandOut(node->children.front());
}

std::string FakeRegistry::Name(RegistryObject entry) {
    std::lock_guard lock(_mutex);
    const Node* node = Find(entry);
    return node == nullptr ? std::string() : node->name;
}

Korvel::Common::Platform::CfValuePtr FakeRegistry::Properties(RegistryObject entry) {
    std::lock_guard lock(_mutex);
    const Node* node = Find(entry);
    return node == nullptr ? nullptr : node->properties;
}

FakeRegistry::RegistryObject FakeRegistry::Parent(RegistryObject entry) {
    std::lock_guard lock(_mutex);
    if (Find(entry) == nullptr) return 0;
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        for (const auto child : _nodes[i].children)
            if (child == entry) return HandOut(static_cast<RegistryObject>(i + 1));
    return 0;
}

void FakeRegistry::Release(RegistryObject object) {
    std::lock_guard lock(_mutex);
    if (object == 0) return;
    ++_released[object];
    auto held = _held.find(object);
    if (held == _held.end() || held->second == 0) {
        _problems.push_back("release of an object not held: " + std::to_string(object));
        return;
    }
    --held->second;
}

FakeRegistry::RegistryObject FakeRegistry::MatchingBsdName(const std::string& bsdName) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        for (const auto& [key, value] : _nodes[i].properties->dictionary)
            if (key.text == "BSD Name" && value.kind == CfValue::Kind::String && value.text == bsdName)
                return HandOut(static_cast<RegistryObject>(i + 1));
    return 0;
}

FakeRegistry::RegistryObject FakeRegistry::MatchingServices(const std::string& className) {
    std::lock_guard lock(_mutex);
    Iterator iterator{0, 0, {}, true};
    for (std::size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].className == className) iterator.matches.push_back(static_cast<RegistryObject>(i + 1));
    const RegistryObject handle = _nextIterator++;
    _iterators[handle] = std::move(iterator);
    return HandOut(handle);
}

}  // namespace Korvel::Testing
