#include "Base/Common/Entities/DiagnosisTypeSerializer.h"

namespace Korvel::Common {

int DiagnosisTypeSerializer::StringToDiagnosisType(const std::string& text) const {
    if (text == "LogsRequest") return 0;
    if (text == "DiagnosisRequest") return 1;
    if (text == "DataBaseLocalRequest") return 2;
    return 3;
}

}  // namespace Korvel::Common
