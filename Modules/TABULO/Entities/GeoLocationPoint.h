#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// The computer's location (the "location" section); the zero point stands for no location.
class GeoLocationPoint : public Korvel::Common::ISerializerJson {
public:
    /// Degrees.
    double longitude = 0;
    double latitude = 0;
    /// Altitude in metres.
    double height = 0;
    /// Speed in metres per second.
    double acceleration = 0;

    /// Two points closer than this in every value are the same place.
    static constexpr double TOLERANCE = 0.00001;

    GeoLocationPoint() = default;
    /// Reads the four values; one that is missing or not a finite number (null included) is 0.
    explicit GeoLocationPoint(const boost::property_tree::ptree& tree);

    /// The four values as floating numbers (a value that is not finite is written as null).
    operator json::JSON() const override;

    /// Every value closer than TOLERANCE; a value that is not a number is never equal.
    bool operator==(const GeoLocationPoint& other) const;
    bool operator!=(const GeoLocationPoint& other) const { return !(*this == other); }

    /// All four values are exactly 0 (negative zero included).
    bool IsZero() const;
    /// The point as a document read back holds it: each value through the writer's six-digit form.
    GeoLocationPoint AsWritten() const;
};

}  // namespace Korvel::Tabulo
