// parchive_shuffled_tree FOLDER FILES MIB: writes FILES files of about MIB
// mebibytes in all into FOLDER, over 20 folders of 10 folders each, the same
// bytes on every run. The files are made in random order of their names, so
// that the order in which a folder returns its entries has nothing to do
// with the order of the names: the case of a tree that grew over years.
// Contents are text-like (logs, documents) with some incompressible files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: parchive_shuffled_tree FOLDER FILES MIB\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const int files = std::atoi(argv[2]);
    const uint64_t total = uint64_t(std::atoll(argv[3])) << 20;
    std::mt19937 random(20240517);

    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "d%02d/s%d/%08x_%d.%s", i % 20, (i / 20) % 10, unsigned(random()), i,
                      i % 9 == 0 ? "bin" : "txt");
        paths.emplace_back(root / name);
    }
    std::shuffle(paths.begin(), paths.end(), random);

    static const char* const kWords[] = {"the ",   "archive ", "holds ",   "every ", "block ",   "of ",
                                         "data, ", "written ", "once; ",   "index\n", "restore ", "2024-05-17 ",
                                         "ERROR ", "user ",    "backup ",  "folder/", "file.txt ", "42 ",
                                         "OK\n",   "job ",     "Daily\n",  "value=", "17:03:22 ", "warning "};
    // Sizes from an exponential spread around the mean, as real trees have
    // many small files and a few large ones.
    std::exponential_distribution<double> size(double(files) / double(total));
    uint64_t written = 0;
    std::string content;
    for (const std::filesystem::path& path : paths) {
        std::filesystem::create_directories(path.parent_path());
        const size_t length = std::min<size_t>(size_t(size(random)), 64u << 20);
        content.clear();
        if (path.extension() == ".bin") {
            for (size_t i = 0; i < length; ++i) content.push_back(char(random() >> 13));
        } else {
            while (content.size() < length) content += kWords[random() % 24];
            content.resize(length);
        }
        std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        written += content.size();
    }
    std::printf("%llu bytes in %d files\n", static_cast<unsigned long long>(written), files);
    return 0;
}
