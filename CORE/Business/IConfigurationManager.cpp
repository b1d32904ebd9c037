#include "CORE/Business/IConfigurationManager.h"

namespace Korvel::CORE {

std::vector<ProductCodes> IConfigurationManager::GetActiveProducts() const {
    // Through GetCopy, so that an implementation that guards its configuration is read whole.
    const auto c = GetCopy();
    std::vector<ProductCodes> products;
    if (c.helvio) products.push_back(HELVIO);
    if (c.tabulo) products.push_back(TABULO);
    if (c.patchro) products.push_back(PATCHRO);
    if (c.voltaro) products.push_back(VOLTARO);
    if (c.delvar || c.patchro) products.push_back(DELVAR);
    if (c.meterix) products.push_back(METERIX);
    return products;
}

}  // namespace Korvel::CORE
