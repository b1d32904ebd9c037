// The agent cipher over files: EncryptFile, AgentEncryptFile and DecryptFile on a file of
// KORVEL_BENCH_MB megabytes (default 200) in a temporary folder. Needs the cipher material
// setting (KORVEL_CIPHER_MATERIAL); bench/cipher.sh sets it up and compares with openssl enc.
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Security/Encryption.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("korvel-cipher-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        const char* mb = std::getenv("KORVEL_BENCH_MB");
        const std::size_t bytes = (mb ? std::strtoul(mb, nullptr, 10) : 200) * 1024 * 1024;
        std::ofstream out(path / "plain", std::ios::binary);
        std::mt19937_64 random(1);
        std::vector<std::uint64_t> block(8192);
        for (std::size_t written = 0; written < bytes; written += block.size() * 8) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        return path;
    }();
    return folder;
}

wxString Wx(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

void EncryptFile(benchmark::State& state) {
    for (auto _ : state)
        if (!Korvel::Common::Encryption::EncryptFile(Wx(Folder() / "plain"), Wx(Folder() / "enc")))
            state.SkipWithError("EncryptFile failed (cipher material?)");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Folder() / "plain")));
}

void AgentEncrypt(benchmark::State& state) {
    for (auto _ : state)
        if (!AgentEncryptFile(Folder() / "plain", Folder() / "agent.enc"))
            state.SkipWithError("AgentEncryptFile failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Folder() / "plain")));
}

void DecryptFile(benchmark::State& state) {
    if (!Korvel::Common::Encryption::EncryptFile(Wx(Folder() / "plain"), Wx(Folder() / "enc"))) {
        state.SkipWithError("EncryptFile failed");
        return;
    }
    for (auto _ : state)
        if (!Korvel::Common::Encryption::DecryptFile(Wx(Folder() / "enc"), Wx(Folder() / "dec")))
            state.SkipWithError("DecryptFile failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Folder() / "plain")));
}

BENCHMARK(EncryptFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(AgentEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DecryptFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
    return 0;
}
