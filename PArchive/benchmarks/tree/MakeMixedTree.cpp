// parchive_mixed_tree FOLDER MIB: writes a generated tree of about MIB
// mebibytes into FOLDER, the same bytes on every run: text files (logs and
// documents), structured binary records, already compressed data, and many
// small files, spread over nested folders. No two files are equal, so equal
// data sharing takes no part in a comparison on it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void AppendText(std::string& out, size_t n, uint32_t& s) {
    static const char* const kWords[] = {"the ",    "archive ", "holds ",  "every ",   "block ",  "of ",
                                         "data, ",  "written ", "once; ",  "index\n",  "restore ", "2024-05-17 ",
                                         "ERROR ",  "user ",    "backup ", "folder/", "file.txt ", "42 ",
                                         "warning ", "job ",    "Daily\n", "value=",  "17:03:22 ", "OK\n"};
    const size_t end = out.size() + n;
    while (out.size() < end) {
        const char* w = kWords[Next(s) % 24];
        for (; *w && out.size() < end; ++w) out.push_back(*w);
    }
}

void AppendRecords(std::string& out, size_t n, uint32_t& s) {
    for (uint32_t i = 0; n >= 16; ++i, n -= 16) {
        const uint32_t record[4] = {i, Next(s) % 1000, 0x00010000u | (i & 7), Next(s) % 3};
        out.append(reinterpret_cast<const char*>(record), 16);
    }
    out.append(n, '\0');
}

void AppendRandom(std::string& out, size_t n, uint32_t& s) {
    for (size_t i = 0; i < n; ++i) out.push_back(char(Next(s) >> 13));
}

// prefix followed by the decimal number.
std::string Name(const char* prefix, int number, const char* suffix = "") {
    std::string name(prefix);
    name.append(std::to_string(number)).append(suffix);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: parchive_mixed_tree FOLDER MIB\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const uint64_t total = uint64_t(std::atoll(argv[2])) << 20;
    uint32_t s = 20240517;
    uint64_t written = 0;
    std::string content;
    for (int i = 0; written < total; ++i) {
        const int kind = i % 10;  // 4 text, 3 records, 2 compressed, 1 run of small files
        const std::filesystem::path folder = root / Name("d", i % 7) / Name("e", i % 5);
        std::filesystem::create_directories(folder);
        const auto write = [&](const std::filesystem::path& path) {
            std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
            written += content.size();
        };
        content.clear();
        if (kind < 4) {
            AppendText(content, 1024 + Next(s) % (4 << 20), s);
            write(folder / Name("text", i, ".log"));
        } else if (kind < 7) {
            AppendRecords(content, 1024 + Next(s) % (3 << 20), s);
            write(folder / Name("records", i, ".dat"));
        } else if (kind < 9) {
            AppendRandom(content, 1024 + Next(s) % (3 << 20), s);
            write(folder / Name("packed", i, ".zip"));
        } else {
            for (int k = 0; k < 200; ++k) {
                content.clear();
                AppendText(content, 100 + Next(s) % 8000, s);
                write(folder / (Name("small", i, "_") + Name("", k, ".txt")));
            }
        }
    }
    std::printf("%llu bytes\n", static_cast<unsigned long long>(written));
    return 0;
}
