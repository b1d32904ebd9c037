#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/SharedResourceInfo.h"

#include <list>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

/// The share points of the local directory node, read with dscl (argument vectors, no shell).
class CSharedResourcesSection : public Korvel::Common::ISection<std::list<SharedResourceInfo>> {
public:
    /// Appends one "Shared Folder" record per share point listed.
    void GetInfo(std::list<SharedResourceInfo>& shares) override;

    /// The share-point names of dscl's listing: one per line, empty lines left out.
    static std::vector<std::string> ParseNames(const std::string& listing);
    /// The record of one share point from dscl's reading of it: the folder of
    /// "dsAttrTypeNative:directory_path:" as path ("$HOME" when there is none), the text after
    /// "RecordName:" as description, each value with the blank that follows its marker.
    static SharedResourceInfo ParseShare(const std::string& name, const std::string& reading);
};

}  // namespace Korvel::Tabulo
