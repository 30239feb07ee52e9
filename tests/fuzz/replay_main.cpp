// The fuzz targets without libFuzzer: each input named on the command line (a
// folder stands for the files in it) goes through LLVMFuzzerTestOneInput once.
// A crash or a sanitizer's report ends the run, as it would the fuzzer's.
//
//   fuzz_font_replay [--against=FILE] [--write=FOLDER] INPUT...
//
// An input named *.flips is a list of changed bytes of the file given with
// --against (the shipped font, which is not copied into the tree): one
// "OFFSET VALUE" pair a line, both in hexadecimal, '#' starting a comment.
// With --write the inputs are not run but written, changes applied, into
// FOLDER, to seed a fuzzer with them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

bool readFile(const std::filesystem::path& file, Bytes& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The base file with the listed bytes changed; false on a line that is not a change inside it.
bool applyFlips(const std::filesystem::path& list, const Bytes& base, Bytes& bytes)
{
    std::ifstream in(list);
    if (!in || base.empty()) {
        return false;
    }
    bytes = base;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        unsigned long offset = 0;
        unsigned value = 0;
        if (!(fields >> std::hex >> offset)) {
            continue;
        }
        if (!(fields >> std::hex >> value) || offset >= bytes.size() || value > 0xFF) {
            return false;
        }
        bytes[offset] = static_cast<std::uint8_t>(value);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    Bytes base;
    std::filesystem::path writeFolder;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--against=", 0) == 0) {
            if (!readFile(arg.substr(10), base)) {
                std::fprintf(stderr, "cannot read %s\n", arg.c_str() + 10);
                return 1;
            }
        } else if (arg.rfind("--write=", 0) == 0) {
            writeFolder = arg.substr(8);
        } else if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.emplace_back(arg);
        }
    }
    int failures = 0;
    for (const auto& input : inputs) {
        Bytes bytes;
        const bool read = input.extension() == ".flips" ? applyFlips(input, base, bytes) : readFile(input, bytes);
        if (!read) {
            std::fprintf(stderr, "cannot read %s (a .flips file needs --against)\n", input.c_str());
            ++failures;
            continue;
        }
        if (!writeFolder.empty()) {
            std::ofstream out(writeFolder / input.filename(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            failures += out ? 0 : 1;
            continue;
        }
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs, %d unreadable\n", inputs.size(), failures);
    return (failures == 0 && !inputs.empty()) ? 0 : 1;
}
