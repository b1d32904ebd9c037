// Folder archives, checked with the outside tools unzip and python3.
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FolderCompressor.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <boost/filesystem/path.hpp>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace Platform = Korvel::Common::Platform;
using Korvel::Common::FolderCompressor;
using Korvel::Testing::WriteFile;

boost::filesystem::path B(const fs::path& path) { return path.string(); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class FolderCompressorTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.UseHostCommandRunner();
        Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
        Korvel::Common::Logger::GetInstance()->SetLogLevel(std::string("5"));
        tree = root.Root() / "tree";
        zip = root.Root() / "a.zip";
    }

    Platform::CommandResult Run(std::string program, std::vector<std::string> arguments) {
        return Platform::CommandRunner().Run({std::move(program), std::move(arguments), std::nullopt, std::nullopt});
    }

    // Entry names the archive holds, in order.
    std::vector<std::string> Entries() { return Lines(Run("unzip", {"-Z1", zip.string()}).output); }

    Korvel::Testing::TestRoot root;
    fs::path tree;
    fs::path zip;
};

TEST_F(FolderCompressorTest, ArchivesTheTreeInWalkOrderWithDeflateAndNoDates) {
    WriteFile(tree / "a.log", "first\n");
    WriteFile(tree / "sub" / "b.log", "second\n");
    fs::create_directories(tree / "empty");
    ASSERT_TRUE(FolderCompressor::CompressFolder(B(tree), zip.string()));

    // find walks the folder in the same (file-system) order, each folder before its contents.
    std::vector<std::string> expected;
    const auto found = Run("find", {tree.string(), "-mindepth", "1", "-printf", "%P %y\\n"});
    for (const auto& line : Lines(found.output)) {
        const auto blank = line.rfind(' ');
        expected.push_back(line.substr(0, blank) + (line.substr(blank + 1) == "d" ? "/" : ""));
    }
    EXPECT_EQ(Entries(), expected);
    std::vector<std::string> sorted = Entries();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"a.log", "empty/", "sub/", "sub/b.log"}));

    EXPECT_EQ(Run("python3", {"-m", "zipfile", "-t", zip.string()}).status, 0);
    const auto info = Run("python3", {"-c",
                                      "import sys, zipfile\n"
                                      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                      "    print(i.filename, i.compress_type, i.date_time[3:], i.external_attr)\n",
                                      zip.string()});
    ASSERT_EQ(info.status, 0);
    for (const auto& line : Lines(info.output)) EXPECT_NE(line.find(" 8 (0, 0, 0) 0"), std::string::npos) << line;
    EXPECT_EQ(Run("unzip", {"-p", zip.string(), "sub/b.log"}).output, "second\n");
}

TEST_F(FolderCompressorTest, LargeFileReadsBackUnchanged) {
    std::string content(20000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) % 251);
    WriteFile(tree / "big.bin", content);
    ASSERT_TRUE(FolderCompressor::CompressFolder(B(tree), zip.string()));
    const auto read = Run("unzip", {"-p", zip.string(), "big.bin"});
    EXPECT_EQ(read.output, content);
}

// Every file of one archive goes through the same deflate stream: sizes around its read block and
// files after files must each read back whole, with their own checksum.
TEST_F(FolderCompressorTest, FilesOfEverySizeAroundTheReadBlockReadBackUnchanged) {
    const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 200000, 3};
    std::uint32_t state = 7;
    std::map<std::string, std::string> contents;
    for (const auto size : sizes) {
        std::string content(size, '\0');
        for (auto& c : content) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        const std::string name = "f" + std::to_string(contents.size()) + "-" + std::to_string(size) + ".bin";
        WriteFile(tree / name, content);
        contents[name] = content;
    }
    ASSERT_TRUE(FolderCompressor::CompressFolder(B(tree), zip.string()));
    EXPECT_EQ(Run("python3", {"-m", "zipfile", "-t", zip.string()}).status, 0);
    EXPECT_EQ(Run("unzip", {"-tq", zip.string()}).status, 0);
    for (const auto& [name, content] : contents) {
        const auto read = Run("unzip", {"-p", zip.string(), name});
        EXPECT_EQ(read.output.size(), content.size()) << name;
        EXPECT_TRUE(read.output == content) << name;
    }
}

TEST_F(FolderCompressorTest, MissingFolderLogsAndWritesNoArchive) {
    EXPECT_FALSE(FolderCompressor::CompressFolder(B(root.Root() / "missing"), zip.string()));
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Folder does not exist: ").size(), 1u);
    WriteFile(tree, "a file, not a folder");
    EXPECT_FALSE(FolderCompressor::CompressFolder(B(tree), zip.string()));
    EXPECT_FALSE(fs::exists(zip));
}

TEST_F(FolderCompressorTest, UnwritableArchivePathFails) {
    WriteFile(tree / "a.log", "x");
    fs::create_directories(zip);  // a folder where the archive must go
    EXPECT_FALSE(FolderCompressor::CompressFolder(B(tree), zip.string()));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Failed to create ZIP file: ").size(), 1u);
}

TEST_F(FolderCompressorTest, ReplacesAnExistingArchive) {
    WriteFile(zip, "old content that is not a zip");
    WriteFile(tree / "a.log", "x");
    ASSERT_TRUE(FolderCompressor::CompressFolder(B(tree), zip.string()));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.log"}));
}

TEST_F(FolderCompressorTest, LinksAndSpecialFilesStayOutOfTheArchive) {
    const fs::path outside = root.Root() / "outside";
    WriteFile(outside / "secret.txt", "secret");
    WriteFile(tree / "real.txt", "real");
    fs::create_symlink(outside / "secret.txt", tree / "file-link");
    fs::create_directory_symlink(outside, tree / "folder-link");
    fs::create_symlink(root.Root() / "nowhere", tree / "dangling");
    fs::create_symlink(tree / "loop", tree / "loop");

    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (tree / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    EXPECT_TRUE(FolderCompressor::CompressFolder(B(tree), zip.string()));
    ::close(socketFd);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"real.txt"}));
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Skipping symbolic link: ").size(), 4u);
}

}  // namespace
