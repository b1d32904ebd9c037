#include "Base/Common/ActionSystem/ActionResponseTable.h"

namespace Korvel::Common {

void ActionResponseTable::AddCellToLastRow(const ActionSystemTypes::VariantProperty& value) {
    if (_rows.empty()) _rows.emplace_back();
    _rows.back().push_back(value);
}

}  // namespace Korvel::Common
