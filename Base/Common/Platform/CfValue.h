#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Korvel::Common::Platform {

/// A CoreFoundation property value: string, number with its width type, Boolean, data, date,
/// array or dictionary. Dictionaries keep their pairs in order and may have keys of any kind.
struct CfValue {
    enum class Kind { String, Number, Boolean, Data, Date, Array, Dictionary };
    /// CoreFoundation's number types, with their numbers.
    enum class NumberType {
        SInt8 = 1,
        SInt16 = 2,
        SInt32 = 3,
        SInt64 = 4,
        Float32 = 5,
        Float64 = 6,
        Char = 7,
        Short = 8,
        Int = 9,
        Long = 10,
        LongLong = 11,
        Float = 12,
        Double = 13,
        CFIndex = 14,
        NSInteger = 15,
        CGFloat = 16
    };

    Kind kind = Kind::String;
    /// String text (UTF-8), data bytes, or the date as written.
    std::string text;
    NumberType numberType = NumberType::SInt64;
    /// The number's value for integer types.
    std::int64_t integer = 0;
    /// The number's value for floating types.
    double real = 0;
    bool boolean = false;
    std::vector<CfValue> array;
    std::vector<std::pair<CfValue, CfValue>> dictionary;

    static CfValue String(std::string text) {
        CfValue v;
        v.kind = Kind::String;
        v.text = std::move(text);
        return v;
    }
    static CfValue Data(std::string bytes) {
        CfValue v;
        v.kind = Kind::Data;
        v.text = std::move(bytes);
        return v;
    }
    static CfValue Date(std::string text) {
        CfValue v;
        v.kind = Kind::Date;
        v.text = std::move(text);
        return v;
    }
    static CfValue Boolean(bool value) {
        CfValue v;
        v.kind = Kind::Boolean;
        v.boolean = value;
        return v;
    }
    static CfValue Integer(std::int64_t value, NumberType type = NumberType::SInt64) {
        CfValue v;
        v.kind = Kind::Number;
        v.numberType = type;
        v.integer = value;
        return v;
    }
    static CfValue Real(double value, NumberType type = NumberType::Float64) {
        CfValue v;
        v.kind = Kind::Number;
        v.numberType = type;
        v.real = value;
        return v;
    }
    static CfValue Array(std::vector<CfValue> items = {}) {
        CfValue v;
        v.kind = Kind::Array;
        v.array = std::move(items);
        return v;
    }
    static CfValue Dictionary(std::vector<std::pair<CfValue, CfValue>> pairs = {}) {
        CfValue v;
        v.kind = Kind::Dictionary;
        v.dictionary = std::move(pairs);
        return v;
    }

    /// True for the floating number types.
    bool IsFloatingNumber() const {
        return kind == Kind::Number && (numberType == NumberType::Float32 || numberType == NumberType::Float64 ||
                                        numberType == NumberType::Float || numberType == NumberType::Double ||
                                        numberType == NumberType::CGFloat);
    }
};

/// A shared immutable property value; null stands for none.
using CfValuePtr = std::shared_ptr<const CfValue>;

}  // namespace Korvel::Common::Platform
