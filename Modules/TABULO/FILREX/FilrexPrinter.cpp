#include "Modules/TABULO/FILREX/FilrexPrinter.h"

#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/HostFileName.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"

#include <boost/format.hpp>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Korvel::Tabulo::V2 {

namespace {

constexpr std::int32_t STATUS_COMPLETE = -1;
constexpr std::int32_t STATUS_NEW = 1;
constexpr std::int32_t STATUS_MODIFIED = 2;
constexpr std::int32_t STATUS_REMOVED = 3;

std::int64_t MillisecondsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Common::Platform::Clock().Now().time_since_epoch())
        .count();
}

json::JSON FileObject(const FilrexFileRow& row, std::int32_t status) {
    json::JSON file = json::JSON::Make(json::JSON::Class::Object);
    file["filename"] = row.fileName;
    file["extension"] = row.extension;
    file["size"] = row.size;
    file["fileStatus"] = status;
    if (row.lastModification != 0) file["lastMod"] = row.lastModification;
    json::JSON detail;
    if (!row.productName.empty()) detail["name"] = row.productName;
    if (!row.version.empty()) detail["productVersion"] = row.version;
    if (!row.fileDescription.empty() && row.fileDescription != " ") detail["description"] = row.fileDescription;
    if (!row.company.empty()) detail["manufacturer"] = row.company;
    if (!row.fileVersion.empty()) detail["fileVersion"] = row.fileVersion;
    if (!detail.IsNull()) file["detail"] = std::move(detail);
    if (row.isExecutable != 0) file["executable"] = true;
    return file;
}

}  // namespace

std::filesystem::path FilrexPrinter::GenerateFilename() {
    return Common::Paths(Common::Paths::Temp).AppData() /
           (Common::HostFileName(Common::HostInfoProvider::GetHostName()) + ".filrex");
}

std::string FilrexPrinter::GenerateJSON(const std::string& guid, bool incremental) {
    KLOG_INF("Generating JSON FILREX Complete");
    const auto started = Common::Platform::Clock().SteadyNow();
    const std::filesystem::path jsonFile = GenerateFilename();
    const std::filesystem::path zipFile = jsonFile.string() + "filrex.zip";
    const std::filesystem::path encrypted = jsonFile.string() + ".jsonfilrex";

    const std::string text = CreateJSON(guid, incremental);
    if (text.empty()) {
        if (_outcome == Outcome::NothingToReport) KLOG_WRN("FILREX incremental empty. Without changes.");
        return {};
    }
    // A failed step answers no file at all: a stale or partial file must never reach the outbox.
    bool packaged = SaveFile(text, jsonFile);
    if (packaged && !Compress(jsonFile, zipFile)) {
        KLOG_ERR(boost::format("Unable to compress %1% from %2%") % zipFile.string() % jsonFile.string());
        packaged = false;
    }
    if (packaged && !Encrypt(zipFile, encrypted)) {
        KLOG_ERR(boost::format("Unable to encrypt %1% from %2%") % encrypted.string() % zipFile.string());
        packaged = false;
    }
    RemoveTempFile(jsonFile);
    RemoveTempFile(zipFile);
    if (!packaged) {
        RemoveTempFile(encrypted);
        _outcome = Outcome::Failed;
        return {};
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Common::Platform::Clock().SteadyNow() - started);
    KLOG_INF(boost::format("FILREX Generating JSON finish with %1% milliseconds") % elapsed.count());
    _outcome = Outcome::Written;
    return encrypted.string();
}

std::string FilrexPrinter::CreateJSON(const std::string& guid, bool incremental) {
    for (int attempt = 1;; ++attempt) {
        try {
            json::JSON document = json::JSON::Make(json::JSON::Class::Object);
            document["typeInventory"] = incremental ? 1 : 0;
            document["device"]["assetDate"] = MillisecondsNow();
            document["device"]["guid"] = guid;
            document["paths"] = json::JSON();
            if (incremental)
                CreateJSONIncremental(document);
            else
                CreateJSONCompleto(document);
            if (attempt > 1) KLOG_DBG(boost::format("Try [%1%]: Success") % attempt);
            if (document["paths"].IsNull()) {
                _outcome = Outcome::NothingToReport;
                return {};
            }
            _outcome = Outcome::Written;
            return document.strUgly();
        } catch (const std::runtime_error& error) {
            // The database layer reports its failures as runtime errors: worth another try.
            const auto line = boost::format("Creating JSOn of FILREX - %2%") % attempt % error.what();
            if (attempt >= maxTries) {
                KLOG_ERR(line);
                _outcome = Outcome::Failed;
                return {};
            }
            KLOG_DBG(boost::format("Try [%1%]") % attempt);
            KLOG_DET(line);
            Common::Platform::Sleeper().SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(retryStep) *
                                                 attempt);
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Creating JSOn of FILREX - %2%") % attempt % error.what());
            _outcome = Outcome::Failed;
            return {};
        }
    }
}

void FilrexPrinter::CreateJSONCompleto(json::JSON& document) {
    printFiles(FilrexDataSource::GetLastInventory(), document, STATUS_COMPLETE);
}

void FilrexPrinter::CreateJSONIncremental(json::JSON& document) {
    printFiles(FilrexDataSource::getNewFiles(), document, STATUS_NEW);
    printFiles(FilrexDataSource::getRemoveFiles(), document, STATUS_REMOVED);
    printFiles(FilrexDataSource::getModifiedFiles(), document, STATUS_MODIFIED);
}

void FilrexPrinter::printFiles(const std::vector<FilrexFileRow>& rows, json::JSON& document, std::int32_t status) {
    if (rows.empty()) return;
    json::JSON& paths = document["paths"];
    const std::string* folder = nullptr;
    json::JSON entry;
    json::JSON files;
    const auto close = [&] {
        entry["files"] = std::move(files);
        paths.append(std::move(entry));
        entry = json::JSON();
        files = json::JSON();
    };
    for (const auto& row : rows) {
        if (folder == nullptr || row.path != *folder) {
            if (folder != nullptr) close();
            folder = &row.path;
            entry["pathName"] = row.path;
            files = json::Array();
        }
        files.append(FileObject(row, status));
    }
    close();
}

bool FilrexPrinter::SaveFile(const std::string& text, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        KLOG_ERR(boost::format("Unable to write %1%") % path.string());
        return false;
    }
    return true;
}

bool FilrexPrinter::Compress(const std::filesystem::path& source, const std::filesystem::path& target) {
    return CompressFile(source, target);
}

bool FilrexPrinter::Encrypt(const std::filesystem::path& source, const std::filesystem::path& target) {
    return AgentEncryptFile(source, target);
}

bool FilrexPrinter::RemoveTempFile(const std::filesystem::path& path) const {
    for (int attempt = 1;; ++attempt) {
        std::error_code error;
        std::filesystem::remove(path, error);
        if (!error) {
            if (attempt > 1) KLOG_WRN(boost::format("Try [%1%]. Success. Remove file %2%") % attempt % path.string());
            return true;
        }
        KLOG_WRN(boost::format("Try [%1%]. Remove file %2%: %3%") % attempt % path.string() % error.message());
        if (attempt >= removeTries) {
            KLOG_WRN(boost::format("Giving up removing file %1%") % path.string());
            return false;
        }
        Common::Platform::Sleeper().SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(removeWait));
    }
}

}  // namespace Korvel::Tabulo::V2
