// Feeds files to a libFuzzer entry point without libFuzzer, so that any compiler builds the
// fuzz target and CI replays a corpus through it (under the sanitizers in the asan build).
//
//   <target>_replay [--optional] PATH...
//
// Each PATH is a file or a folder searched recursively. A PATH that is absent fails the run,
// or with --optional skips it (exit 77) saying why. A folder holding no file fails, so a
// replay that tests nothing cannot pass.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // ctest's SKIP_RETURN_CODE

std::vector<fs::path> FilesUnder(const fs::path& path) {
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The input in a heap block of exactly its size, as libFuzzer passes it, so that a read one
// byte past the end is caught by AddressSanitizer.
bool Replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (!in || error) return false;
    const auto bytes = std::make_unique<std::uint8_t[]>(size);
    if (!in.read(reinterpret_cast<char*>(bytes.get()), std::streamsize(size))) return false;
    LLVMFuzzerTestOneInput(bytes.get(), std::size_t(size));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool optional = false;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--optional")
            optional = true;
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.empty()) {
        std::cerr << "usage: " << argv[0] << " [--optional] PATH...\n";
        return 64;
    }
    for (const fs::path& path : paths) {
        if (!fs::exists(path)) {
            std::cout << path.string() << " is absent: nothing to replay\n";
            if (optional) return kSkipped;
            return 1;
        }
        const std::vector<fs::path> files = FilesUnder(path);
        if (files.empty()) {
            std::cerr << path.string() << " holds no file to replay\n";
            return 1;
        }
        for (const fs::path& file : files) {
            std::cout << file.string() << std::endl;  // names the input if the replay crashes
            if (!Replay(file)) {
                std::cerr << "cannot read " << file.string() << '\n';
                return 1;
            }
        }
        std::cout << "replayed " << files.size() << " files from " << path.string() << '\n';
    }
    return 0;
}
