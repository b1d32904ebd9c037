#include "Modules/TABULO/Entities/GeoLocationPoint.h"

#include "Base/Common/Util/StringConverter.h"

#include <boost/property_tree/ptree.hpp>

#include <array>
#include <cmath>
#include <string>

namespace Korvel::Tabulo {

namespace {

using LocationMember = double GeoLocationPoint::*;

const std::array<std::pair<const char*, LocationMember>, 4> kGeoLocationPointFields{{
    {"longitude", &GeoLocationPoint::longitude},
    {"latitude", &GeoLocationPoint::latitude},
    {"height", &GeoLocationPoint::height},
    {"acceleration", &GeoLocationPoint::acceleration},
}};

// A finite number read from text ("nan", "inf", "null" and other words give 0).
double ReadCoordinate(const std::string& text) {
    const auto value = Common::Conversions::StringConverter::ParseFloat<double>(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

}  // namespace

GeoLocationPoint::GeoLocationPoint(const boost::property_tree::ptree& tree) {
    for (const auto& [key, member] : kGeoLocationPointFields) {
        const auto child = tree.get_child_optional(key);
        if (child) this->*member = ReadCoordinate(child->data());
    }
}

GeoLocationPoint::operator json::JSON() const {
    json::JSON object;
    for (const auto& [key, member] : kGeoLocationPointFields) object[key] = this->*member;
    return object;
}

bool GeoLocationPoint::operator==(const GeoLocationPoint& other) const {
    for (const auto& [key, member] : kGeoLocationPointFields) {
        // Written so that a NaN on either side fails the test.
        if (!(std::fabs(this->*member - other.*member) < TOLERANCE)) return false;
    }
    return true;
}

bool GeoLocationPoint::IsZero() const {
    for (const auto& [key, member] : kGeoLocationPointFields)
        if (!(this->*member == 0.0)) return false;
    return true;
}

GeoLocationPoint GeoLocationPoint::AsWritten() const {
    GeoLocationPoint written;
    for (const auto& [key, member] : kGeoLocationPointFields)
        written.*member = ReadCoordinate(json::JSON(this->*member).strUgly());
    return written;
}

}  // namespace Korvel::Tabulo
