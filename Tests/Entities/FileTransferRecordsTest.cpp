#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Entities/UploadFileRequest.h"
#include "Base/Common/Entities/UploadFileResponse.h"

#include <gtest/gtest.h>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace {

using namespace Korvel::Common;
using boost::property_tree::ptree;

TEST(FileTransferRecordsTest, DownloadRequestTextTreeAndStream) {
    DownloadFileRequestInfo request;
    EXPECT_EQ(request.id, -1);
    EXPECT_EQ(request.maxRetries, 0);
    EXPECT_EQ(request.currentRetry, 0);
    EXPECT_FALSE(request.expectedLength);

    const std::vector<std::pair<DownloadFileType, std::string>> names{
        {DownloadFileType::Package, "Package/3"},
        {DownloadFileType::Catalog, "Catalog/3"},
        {DownloadFileType::AgentProfile, "AgentProfile/3"},
        {DownloadFileType::Policy, "Policy/3"},
        {DownloadFileType::Gateway, "Gateway/3"},
        {DownloadFileType::AgentInstaller, "AgentInstaller/3"},
        {DownloadFileType::RemoteControlAgent, "Unknown/3"},
        {DownloadFileType::UpdateServerInstaller, "Unknown/3"},
        {static_cast<DownloadFileType>(-1), "Unknown/3"},
    };
    request.id = 3;
    for (const auto& [type, text] : names) {
        request.type = type;
        EXPECT_EQ(static_cast<std::string>(request), text);
    }

    request.type = DownloadFileType::Package;
    request.path = "/tmp/pkg 1";
    request.maxRetries = 5;
    request.currentRetry = 2;
    request.expectedLength = 99;
    std::ostringstream out;
    out << request;
    EXPECT_EQ(out.str(), R"({"Id":"3","Type":"0","Path":"\/tmp\/pkg 1","CurrentRetry":"2","MaxRetries":"5"})");
    std::istringstream in(out.str());
    DownloadFileRequestInfo back;
    in >> back;
    EXPECT_EQ(back.type, DownloadFileType::Package);
    EXPECT_EQ(back.path, "/tmp/pkg 1");
    EXPECT_EQ(back.id, 3);
    EXPECT_EQ(back.maxRetries, 5);
    EXPECT_EQ(back.currentRetry, 2);
    EXPECT_FALSE(back.expectedLength);
}

TEST(FileTransferRecordsTest, DownloadRequestStreamRaisesTreeErrors) {
    DownloadFileRequestInfo request;
    std::istringstream notJson("{\"Id\":");
    EXPECT_THROW(notJson >> request, boost::property_tree::json_parser_error);
    std::istringstream missing(R"({"Id":"1","Type":"0","Path":"p","CurrentRetry":"0"})");
    EXPECT_THROW(missing >> request, boost::property_tree::ptree_bad_path);
    std::istringstream badNumber(R"({"Id":"x","Type":"0","Path":"p","CurrentRetry":"0","MaxRetries":"1"})");
    EXPECT_THROW(badNumber >> request, boost::property_tree::ptree_bad_data);
}

TEST(FileTransferRecordsTest, RequestTrees) {
    FileVersionInformationRequest information;
    EXPECT_EQ(information.modificationDate.GetTicks(), 0);
    information.type = 5;
    information.id = 12;
    EXPECT_EQ(CompactJson(information), R"({"type":"5","id":"12"})");
    EXPECT_EQ(CompactJson(AgentInstallerRequestInfo()), R"({"architectureType":"2","platformType":"3"})");
    UploadFileRequest upload;
    EXPECT_EQ(CompactJson(upload), R"({"name":"","fileType":"Inventory","forwarded":"false"})");
    upload.name = "a.zipcore";
    upload.fileType = "agentdata";
    upload.forwarded = true;
    EXPECT_EQ(CompactJson(upload), R"({"name":"a.zipcore","fileType":"agentdata","forwarded":"true"})");
}

TEST(FileTransferRecordsTest, ReplyReadersTakeDefaults) {
    FileInformationResponseInfo information;
    EXPECT_FALSE(information.lastModified.IsValid());
    information = ptree();
    EXPECT_FALSE(information.available);
    EXPECT_TRUE(information.notFound);
    EXPECT_EQ(information.lastModified.GetTicks(), 0);
    EXPECT_EQ(information.length, 0u);
    EXPECT_EQ(information.name, "");

    ptree tree;
    tree.put("available", "true");
    tree.put("notFound", " false ");
    tree.put("lastModified", "1714979289");
    tree.put("length", "2048");
    tree.put("name", "pkg.dmg");
    information = tree;
    EXPECT_TRUE(information.available);
    EXPECT_FALSE(information.notFound);
    EXPECT_EQ(information.lastModified.GetTicks(), 1714979289);
    EXPECT_EQ(information.length, 2048u);
    EXPECT_EQ(information.name, "pkg.dmg");
    tree.put("length", "12abc");
    information = tree;
    EXPECT_EQ(information.length, 0u);

    UploadFileResponse upload;
    ptree size;
    size.put("size", "abc");
    upload = size;
    EXPECT_EQ(upload.size, 0u);
    size.put("size", "77");
    upload = size;
    EXPECT_EQ(upload.size, 77u);

    const DownloadFileResponseInfo download;
    EXPECT_FALSE(download.success);
    EXPECT_EQ(download.time.time_since_epoch().count(), 0);
}

TEST(FileTransferRecordsTest, AgentInstallerReply) {
    AgentInstallerInfo installer;
    installer = ptree();
    EXPECT_EQ(installer.id, -1);
    EXPECT_FALSE(installer.modificationDate.IsValid());

    ptree tree;
    tree.put("id", "42");
    tree.put("version", "9.25.3.0");
    tree.put("modificationDate", "2024-05-06T07:08:09.1234567Z");
    installer = tree;
    EXPECT_EQ(installer.id, 42);
    EXPECT_EQ(installer.version, "9.25.3.0");
    ASSERT_TRUE(installer.modificationDate.IsValid());
    EXPECT_EQ(installer.modificationDate.GetYear(), 2024);
    EXPECT_EQ(installer.modificationDate.GetMonth(), wxDateTime::May);
    EXPECT_EQ(installer.modificationDate.GetDay(), 6);
    EXPECT_EQ(installer.modificationDate.GetHour(), 7);
    EXPECT_EQ(installer.modificationDate.GetMinute(), 8);
    EXPECT_EQ(installer.modificationDate.GetSecond(), 9);

    EXPECT_FALSE(AgentInstallerInfo::ParseModificationDate("2024-05-06T07:08:0").IsValid());
    EXPECT_FALSE(AgentInstallerInfo::ParseModificationDate("2024-05-06 07:08:09").IsValid());
    EXPECT_FALSE(AgentInstallerInfo::ParseModificationDate("2024-13-06T07:08:09").IsValid());
    EXPECT_TRUE(AgentInstallerInfo::ParseModificationDate("2024-05-06T07:08:09").IsValid());
}

TEST(FileTransferRecordsTest, AgentInstallerDigestIsKeptOnlyWhenItIsOne) {
    const std::string digest = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";
    struct Case {
        std::optional<std::string> sent;
        std::optional<std::string> kept;
    } const cases[] = {
        {digest, boost::algorithm::to_lower_copy(digest)},
        {std::nullopt, std::nullopt},
        {digest.substr(1), std::nullopt},
        {digest.substr(1) + "g", std::nullopt},
        {digest + "0", std::nullopt},
        {std::string(""), std::nullopt},
    };
    for (const auto& c : cases) {
        AgentInstallerInfo installer;
        installer.sha256 = "stale";
        ptree tree;
        tree.put("version", "9.25.3");
        if (c.sent) tree.put("sha256", *c.sent);
        installer = tree;
        EXPECT_EQ(installer.sha256, c.kept) << c.sent.value_or("(none)");
    }
}

}  // namespace
