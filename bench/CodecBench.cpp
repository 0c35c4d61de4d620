// Decode speed of the template pack codec on a 10 MB file: the work every template load does
// for a packed description or data file. The file sits in the page cache after the first run,
// so this measures the codec, not the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Render/Foundation/Packs/FileCodec.h"

namespace {

constexpr size_t kSourceSize = 10 * 1000 * 1000;

// One scratch folder with the source and its two packs, made once and removed at exit.
struct PackFiles {
    std::string folder;
    std::string plain, scrambled, aes;

    PackFiles() {
        std::string pattern = "/tmp/tolvane-codec-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        folder = name.data();
        plain = folder + "/source.json";
        scrambled = folder + "/v1.pack";
        aes = folder + "/v2.pack";

        std::string bytes(kSourceSize, '\0');
        uint32_t state = 1;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        FILE* file = std::fopen(plain.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
        std::fclose(file);
        if (!FileCodec(FileCodecVersion::Scrambled).createPack(folder, "source.json", scrambled) ||
            !FileCodec(FileCodecVersion::AES).createPack(folder, "source.json", aes)) {
            std::abort();
        }
    }
    ~PackFiles() {
        std::remove(plain.c_str());
        std::remove(scrambled.c_str());
        std::remove(aes.c_str());
        rmdir(folder.c_str());
    }
};

const PackFiles& packFiles() {
    static PackFiles files;
    return files;
}

void decode(benchmark::State& state, FileCodecVersion version, const std::string& path) {
    for (auto _ : state) {
        FileCodec codec(version);
        if (!codec.decodePack(path)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(codec.text());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kSourceSize));
}

void BM_DecodePlain(benchmark::State& state) {
    decode(state, FileCodecVersion::Plain, packFiles().plain);
}
void BM_DecodeScrambledPack(benchmark::State& state) {
    decode(state, FileCodecVersion::Scrambled, packFiles().scrambled);
}
void BM_DecodeAESPack(benchmark::State& state) {
    decode(state, FileCodecVersion::AES, packFiles().aes);
}

BENCHMARK(BM_DecodePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeScrambledPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAESPack)->Unit(benchmark::kMillisecond);

}  // namespace
