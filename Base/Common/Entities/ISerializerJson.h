#pragma once

#include "Base/Common/DataAccess/JSON.h"

namespace Korvel::Common {

/// Base of the records that convert themselves to a json::JSON value.
class ISerializerJson {
public:
    /// The record's JSON form.
    virtual operator json::JSON() const = 0;

protected:
    ~ISerializerJson() = default;
};

}  // namespace Korvel::Common
