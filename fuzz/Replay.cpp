// Runs a fuzz target's entry point over files and folders of inputs outside libFuzzer, so the
// regression inputs and the seeds run as ordinary tests in any build, the sanitizer build
// included. A path that does not exist is passed over (a target whose fuzzing has found
// nothing has no regression folder); one that exists but holds nothing fails, and so does a run
// with no input at all, so a mistyped folder cannot pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::size_t run = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<fs::path> inputs;
        if (!fs::exists(argv[i])) {
            std::printf("%s: none yet\n", argv[i]);
            continue;
        }
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::directory_iterator(argv[i]))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    inputs.push_back(entry.path());
            std::sort(inputs.begin(), inputs.end());
        } else if (fs::is_regular_file(argv[i])) {
            inputs.emplace_back(argv[i]);
        }
        if (inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", argv[i]);
            return 1;
        }
        for (const fs::path& path : inputs) {
            std::ifstream file(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
            if (!file.eof() && file.fail()) {
                std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++run;
        }
    }
    std::printf("%zu inputs ran\n", run);
    if (run == 0) std::fprintf(stderr, "no inputs ran\n");
    return run > 0 ? 0 : 1;
}
