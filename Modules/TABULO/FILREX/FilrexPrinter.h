#pragma once

#include "Modules/TABULO/FILREX/Data/FilrexFileInfo.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace json {
class JSON;
}

namespace Korvel::Tabulo::V2 {

/// Writes the stored result of a harvest as the compact JSON file-list document (every file, or
/// the new, removed and modified ones), grouped by folder, then zips and encrypts it in the temp
/// folder. The encrypted file is the answer; the two temporary files are removed.
class FilrexPrinter {
public:
    /// How the last GenerateJSON ended.
    enum class Outcome { Written, NothingToReport, Failed };

    /// Builds, writes and packages the document; the encrypted file's path, or empty when there is
    /// nothing to report or a step failed (see GetOutcome; nothing is left behind then).
    std::string GenerateJSON(const std::string& guid, bool incremental);
    Outcome GetOutcome() const { return _outcome; }

    /// The JSON file's path: the temp folder and the computer name (HostFileName) followed by ".filrex".
    static std::filesystem::path GenerateFilename();
    /// The document text; empty when there is nothing to report or building failed. Database errors
    /// are retried up to `maxTries` times, waiting try × `retryStep` through the platform sleeper.
    std::string CreateJSON(const std::string& guid, bool incremental);
    static void CreateJSONIncremental(json::JSON& document);
    static void CreateJSONCompleto(json::JSON& document);
    /// Appends the rows to the document's "paths", one entry per run of rows of the same folder.
    static void printFiles(const std::vector<FilrexFileRow>& rows, json::JSON& document, std::int32_t status);
    /// Writes the text, replacing the file; false (logged) on failure.
    static bool SaveFile(const std::string& text, const std::filesystem::path& path);
    static bool Compress(const std::filesystem::path& source, const std::filesystem::path& target);
    static bool Encrypt(const std::filesystem::path& source, const std::filesystem::path& target);
    /// Removes a file (a missing one counts as removed); retried `removeTries` times
    /// `removeWait` apart, then a warning, and packaging goes on. True when the file is gone.
    bool RemoveTempFile(const std::filesystem::path& path) const;

    int maxTries = 50;
    std::chrono::seconds retryStep{500};
    int removeTries = 3;
    std::chrono::seconds removeWait{5};

private:
    Outcome _outcome = Outcome::NothingToReport;
};

}  // namespace Korvel::Tabulo::V2
