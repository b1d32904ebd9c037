#pragma once

#include "Base/Common/Entities/SoftwareRegisteredInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <string>
#include <vector>

namespace Korvel::Common {

/// Collects the installed applications from system_profiler: name, version, last-modified date,
/// path, key, uninstall line (stored text, never run) and publisher. Keeps no state.
class SoftwareRegisteredSection : public ISection<std::vector<SoftwareRegisteredInfo>> {
public:
    /// Runs the tool and appends one record per application (the list is not cleared).
    void GetInfo(std::vector<SoftwareRegisteredInfo>& applications) override;

    /// The parse step of GetInfo on the tool's output. Output that is not a property list, or an
    /// application without "lastModified" or "path", ends the collection with one error line;
    /// the records appended before stay.
    static void ParseApplications(const std::string& toolOutput, std::vector<SoftwareRegisteredInfo>& applications);

    /// The publisher named by one code-signing certificate name.
    static std::string ExtractPublisherFromSigner(const std::string& signer);
    /// The first publisher of the application's "signed_by" chain (leaf first); empty when none.
    static std::string ResolvePublisherFromSignedBy(const boost::property_tree::ptree& application);
    /// En and em dashes (UTF-8) replaced by "-".
    static std::string NormalizeDashes(const std::string& text);
    /// Whether the company ends with a company-form word ("Inc", "GmbH", ...), any case.
    static bool HasCompanySuffixHint(const std::string& company);
    /// The company of a copyright line; empty when the line names none.
    static std::string ExtractCompanyFromCopyrightLine(const std::string& line);
    /// The publisher of an application's info text ("Created by X", or its copyright lines).
    static std::string ResolvePublisherFromInfo(const std::string& info);
    /// `sudo rm -rf "<path>"` with a backslash before each backslash, quote, dollar and backquote.
    static std::string UninstallCommand(const std::string& path);
};

/// Whether a signer is one of the system vendor's own: it contains "Apple" or is an internal name.
bool IsKnownAppleSigner(const std::string& signer);

}  // namespace Korvel::Common
