#include "Base/Common/Mac/AppleFundation.h"

#include "Base/Common/Platform/Platform.h"

#include <cstring>

namespace Korvel::Common {

using Platform::CfValue;

namespace {

bool NameContains(unsigned int entry, const char* name) {
    return wxString::FromUTF8(Platform::Registry().Name(entry)).Contains(wxString::FromUTF8(name));
}

bool IsValidUtf8(const std::string& bytes) {
    // wxString::FromUTF8 gives an empty text for invalid input; an empty input is valid.
    return bytes.empty() || !wxString::FromUTF8(bytes.data(), bytes.size()).empty();
}

}  // namespace

bool AppleFundation::FindEntryChild(const char* name, unsigned int& parent, unsigned int& child) {
    auto& registry = Platform::Registry();
    child = 0;
    const auto iterator = registry.ChildIterator(parent);
    if (iterator == 0) return false;
    while (const auto candidate = registry.IteratorNext(iterator)) {
        if (NameContains(candidate, name)) {
            child = candidate;
            break;
        }
        registry.Release(candidate);
    }
    registry.Release(iterator);
    return child != 0;
}

unsigned int AppleFundation::FindRecursiveChildren(unsigned int& entry, const char* name) {
    auto& registry = Platform::Registry();
    const auto iterator = registry.ChildIterator(entry);
    if (iterator == 0) return 0;
    unsigned int found = 0;
    while (auto candidate = registry.IteratorNext(iterator)) {
        if (NameContains(candidate, name)) {
            found = candidate;
            break;
        }
        found = FindRecursiveChildren(candidate, name);
        // The caller only receives the match: the child above it is released as well.
        registry.Release(candidate);
        if (found != 0) break;
    }
    registry.Release(iterator);
    return found;
}

wxString AppleFundation::CreateFromCFStringRef(const CfValue& text) {
    if (text.kind != CfValue::Kind::String) return {};
    return wxString::FromUTF8(text.text.data(), text.text.size());
}

const CfValue* AppleFundation::Lookup(const Platform::CfValuePtr& dictionary, const char* key) {
    if (!dictionary || dictionary->kind != CfValue::Kind::Dictionary) return nullptr;
    const wxString wanted = wxString::FromUTF8(key);
    for (const auto& [candidate, value] : dictionary->dictionary) {
        if (candidate.kind != CfValue::Kind::String) continue;
        if (CreateFromCFStringRef(candidate) == wanted) return &value;
    }
    return nullptr;
}

wxString AppleFundation::GetCFDictionaryStringProperty(const Platform::CfValuePtr& dictionary, const char* key) {
    const CfValue* value = Lookup(dictionary, key);
    if (value == nullptr) return {};
    if (value->kind == CfValue::Kind::String) return CreateFromCFStringRef(*value);
    if (value->kind == CfValue::Kind::Data) {
        if (!IsValidUtf8(value->text)) return {};
        const std::string text(value->text.c_str());  // up to the first zero byte
        return wxString::FromUTF8(text.data(), text.size());
    }
    return {};
}

std::int64_t AppleFundation::GetCFDictionaryIntergerProperty(const Platform::CfValuePtr& dictionary, const char* key) {
    const CfValue* value = Lookup(dictionary, key);
    if (value == nullptr) return 0;
    if (value->kind == CfValue::Kind::Boolean) return value->boolean ? 1 : 0;
    if (value->kind != CfValue::Kind::Number) return -1;
    using Type = CfValue::NumberType;
    switch (value->numberType) {
        case Type::SInt8:
        case Type::Char:
            return static_cast<std::uint8_t>(value->integer);
        case Type::SInt16:
        case Type::Short:
            return static_cast<std::uint16_t>(value->integer);
        case Type::SInt32:
        case Type::Int:
            return static_cast<std::uint32_t>(value->integer);
        case Type::SInt64:
        case Type::Long:
        case Type::LongLong:
            return value->integer;
        default:
            return -1;
    }
}

bool AppleFundation::GetCFDictionaryBoolProperty(const Platform::CfValuePtr& dictionary, const char* key) {
    return GetCFDictionaryIntergerProperty(dictionary, key) != 0;
}

Platform::CfValuePtr AppleFundation::CreateMyPropertyListFromFile(const std::filesystem::path& file) {
    return Platform::PropertyListStore().Load(file);
}

}  // namespace Korvel::Common
