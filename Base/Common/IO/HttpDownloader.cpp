#include "Base/Common/IO/HttpDownloader.h"

#include "Base/Common/IO/HTTP/HttpContentDispositionProcessor.h"
#include "Base/Common/IO/HTTP/HttpSecureClient.h"
#include "Base/Common/IO/HTTP/HttpUnSecureClient.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/format.hpp>

#include <filesystem>

namespace Korvel::Common::IO {

namespace fs = std::filesystem;
using HTTP::HttpContentDispositionProcessor;
using HTTP::HttpSecureClient;
using HTTP::HttpUnSecureClient;

namespace {

// Last element of a name, or empty when it would leave the download folder or name nothing.
std::string LastElement(const std::string& name) {
    const auto slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") return {};
    return last;
}

}  // namespace

HttpDownloader::HttpDownloader(DownloadFileRequestInfo request, std::chrono::milliseconds phaseLimit)
    : _request(std::move(request)), _phaseLimit(phaseLimit) {}

std::string HttpDownloader::DownloadContent(const std::string& url, const Headers& headers) {
    const URIHandler uri(url);
    const std::string port = std::to_string(uri.GetDefaultPort());
    if (uri.IsSSL()) {
        KLOG_DBG(" Downloading content from secure site");
        HttpSecureClient client(uri.GetHost(), port, _phaseLimit);
        return client.GetStringResponse(uri.GetPath(), headers).body();
    }
    KLOG_DBG(" Downloading content from unsecure site");
    HttpUnSecureClient client(uri.GetHost(), port, _phaseLimit);
    return client.GetStringResponse(uri.GetPath(), headers).body();
}

std::string HttpDownloader::DownloadFile(const std::string& url, const std::string& fileName, const Headers& headers) {
    const URIHandler uri(url);
    const std::string port = std::to_string(uri.GetDefaultPort());
    const std::string temporaryPath = (fs::path(_request.path) / fileName).string();
    const bool requireRangeConfirmation = _request.type != DownloadFileType::RemoteControlAgent;
    if (uri.IsSSL()) {
        KLOG_DBG(" Downloading file from secure site");
        HttpSecureClient client(uri.GetHost(), port, _phaseLimit);
        const auto& response = client.GetFileResponse(uri.GetPath(), temporaryPath, headers, requireRangeConfirmation);
        return ProcessFileResponse(response, temporaryPath, url);
    }
    KLOG_DBG(" Downloading file from unsecure site");
    HttpUnSecureClient client(uri.GetHost(), port, _phaseLimit);
    const auto& response = client.GetFileResponse(uri.GetPath(), temporaryPath, headers, requireRangeConfirmation);
    return ProcessFileResponse(response, temporaryPath, url);
}

template <typename Message>
std::string HttpDownloader::ProcessFileResponse(const Message& response, const std::string& temporaryPath,
                                                const std::string& url) {
    std::string name;
    const auto field = response.find(boost::beast::http::field::content_disposition);
    if (field != response.end()) {
        KLOG_INF("Content-Disposition header found");
        const std::string value(field->value());
        if (auto fromField = HttpContentDispositionProcessor::GetFileName(value)) name = *fromField;
        if (!name.empty() && name.front() == '=') {
            KLOG_INF(boost::format(" file name encrypted : %1% ") % name);
            name = HttpContentDispositionProcessor::GetReadableFilename(name);
            KLOG_INF(boost::format(" file name decrypted : %1% ") % name);
        }
        name = LastElement(name);
    }
    if (name.empty()) {
        KLOG_WRN("No Content-Disposition header, extracting filename from URL");
        const auto slash = url.find_last_of('/');
        name = slash == std::string::npos ? url : url.substr(slash + 1);
        if (name.empty()) name = ".";
        if (name.empty() || name == "/" || name == "." || name == "..") {
            KLOG_WRN("Could not extract filename from URL, using temp file name");
            name = fs::path(temporaryPath).filename().string();
        }
        KLOG_INF(boost::format("Using filename from URL: %1%") % name);
    }
    const fs::path finalPath = fs::path(_request.path) / name;
    std::error_code error;
    if (fs::exists(finalPath, error) && finalPath != fs::path(temporaryPath)) {
        KLOG_DBG(boost::format("Remove file: %1%") % name);
        fs::remove(finalPath, error);
        if (error) KLOG_ERR(boost::format("Error deleting file %1% from downloads") % name);
    }
    KLOG_DBG(boost::format("Renaming %1% to %2%") % temporaryPath % finalPath.string());
    error.clear();
    fs::rename(temporaryPath, finalPath, error);
    if (error) KLOG_ERR(boost::format("Error renaming file %1%") % name);
    return finalPath.string();
}

std::string HttpDownloader::DownloadFileWithResume(const std::string& url, const std::string& fileName,
                                                   Headers headers) {
    const std::string temporaryPath = (fs::path(_request.path) / fileName).string();
    const std::uint64_t existing = GetFileSize(temporaryPath);
    const auto& expected = _request.expectedLength;
    if (existing > 0 && (!expected || existing < *expected)) {
        KLOG_INF(boost::format("Resuming download from byte %1% ") % existing);
        headers["Range"] = (boost::format("bytes=%1%-") % existing).str();
    } else if (expected && *expected > 0 && existing >= *expected) {
        KLOG_WRN(boost::format("File %1% already fully downloaded, but expected length is %2%. Restarting download.") %
                 temporaryPath % *expected);
        RemoveFile(temporaryPath);
    }
    try {
        return DownloadFile(url, fileName, headers);
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Download failed: %1%") % error.what());
        return {};
    }
}

std::uint64_t HttpDownloader::GetFileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

void HttpDownloader::RemoveFile(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error)
        KLOG_ERR(boost::format("Error deleting file %1% from downloads, %2%") % path % error.message());
    else
        KLOG_DBG(boost::format("File %1% deleted succesfully") % path);
}

}  // namespace Korvel::Common::IO
