#pragma once

#include <string>

namespace Korvel::Common {

/// The kind of a log-collection request from its text.
class DiagnosisTypeSerializer {
public:
    /// "LogsRequest" 0, "DiagnosisRequest" 1, "DataBaseLocalRequest" 2, anything else 3.
    int StringToDiagnosisType(const std::string& text) const;
};

}  // namespace Korvel::Common
