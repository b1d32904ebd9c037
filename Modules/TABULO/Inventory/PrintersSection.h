#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/PrinterInfo.h"

#include <functional>
#include <list>
#include <string>

namespace Korvel::Tabulo {

/// The print queues of the printing system's configuration ("/etc/cups/printers.conf") with the
/// driver file named in each queue's PPD file.
class PrintersSection : public Korvel::Common::ISection<std::list<PrinterInfo>> {
public:
    /// The driver of a queue by its name.
    using DriverLookup = std::function<wxString(const wxString& queueName)>;

    /// Appends one record per closed queue section; a missing configuration is logged and adds nothing.
    void GetInfo(std::list<PrinterInfo>& printers) override;
    /// The driver file name in the queue's PPD file; empty when it has none or cannot be read, and
    /// for a name that is not one plain file name ("", ".", "..", or holding "/").
    static wxString GetDriver(const wxString& queueName);

    /// Appends the queues of a configuration text: a section from "<Printer" or "<DefaultPrinter"
    /// to its closing line, with "DeviceURI", "Info" and "MakeModel"; lines that are empty or begin
    /// with "#" are passed over.
    static void ParseQueues(const std::string& configuration, const DriverLookup& driver,
                            std::list<PrinterInfo>& printers);
    /// The value after the last token that contains "PCFileName" in a PPD text, without double
    /// quotes; empty when there is none.
    static wxString ParseDriver(const std::string& ppd);
};

}  // namespace Korvel::Tabulo
