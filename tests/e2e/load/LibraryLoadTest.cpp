// The libraries that other programs load by name (the options library, the
// installer helper) load into a program that knows nothing of the suite:
// this test program links none of its libraries, so each library brings the
// core with it, thread-local values and all, as it does into a foreign
// program. Each case runs in a process of its own.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct LoadedLibrary {
    const char* file;
    std::vector<const char*> exports;
};

void PrintTo(const LoadedLibrary& library, std::ostream* out) { *out << library.file; }

// The program folder: the one this test program is staged in.
std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/') + 1);
}

class LibraryLoad : public ::testing::TestWithParam<LoadedLibrary> {};

TEST_P(LibraryLoad, LoadsIntoAProgramWithoutTheCore) {
    const std::string folder = ProgramFolder();
    ASSERT_EQ(::dlopen((folder + "libbaselib.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the core is already loaded: the case proves nothing";
    const std::string path = folder + GetParam().file;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name : GetParam().exports) EXPECT_NE(::dlsym(library, name), nullptr) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LibraryLoad,
    ::testing::Values(LoadedLibrary{"liboptionstore.so", {"GetOption", "SetOption", "ApplicationEvent"}},
                      LoadedLibrary{"libsetupaid.so", {"RemoveTempMsiFile", "SetUninstallPreference", "ReturnUserExit"}}),
    [](const ::testing::TestParamInfo<LoadedLibrary>& info) {
        std::string name = info.param.file;
        name = name.substr(3, name.find('.') - 3);  // "lib<name>.so"
        return name;
    });

}  // namespace
