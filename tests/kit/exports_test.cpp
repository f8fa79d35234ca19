// pkinova.dll as the Windows builds make it: every export of pkinova.def
// under its undecorated name and its ordinal, nothing else, in a 32-bit and
// a 64-bit image.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

// Name to ordinal, from the .def file.
std::map<std::string, long> DefExports() {
    std::ifstream def(fs::path(KIT_SOURCE_DIR) / "pkinova/pkinova.def");
    std::map<std::string, long> exports;
    std::string line;
    const std::regex entry(R"(^\s+(\w+)\s+@(\d+)\s*$)");
    for (std::smatch m; std::getline(def, line);)
        if (std::regex_match(line, m, entry)) exports[m[1]] = std::stol(m[2]);
    return exports;
}

struct Image {
    std::string format;                   // "pei-i386" or "pei-x86-64"
    std::map<std::string, long> exports;  // name to ordinal
};

// objdump -p lists the exports as "[index] name" with index = ordinal - base.
Image ReadImage(const fs::path& dll) {
    std::istringstream dump(Run(std::string(KIT_OBJDUMP) + " -p '" + dll.string() + "'"));
    Image image;
    long base = -1;
    bool inNames = false;
    const std::regex format(R"(file format (\S+))"), baseLine(R"(Ordinal Base (\d+))"),
        name(R"(^\s+\[\s*(\d+)\]\s+(\S+)\s*$)");
    std::string line;
    for (std::smatch m; std::getline(dump, line);) {
        if (std::regex_search(line, m, format) && image.format.empty()) image.format = m[1];
        if (std::regex_search(line, m, baseLine)) base = std::stol(m[1]);
        if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
            inNames = true;
            continue;
        }
        if (inNames) {
            if (!std::regex_match(line, m, name)) break;
            image.exports[m[2]] = base + std::stol(m[1]);
        }
    }
    return image;
}

struct Build {
    const char* folder;
    const char* format;
};

class ExportsTest : public ::testing::TestWithParam<Build> {};

TEST_P(ExportsTest, DefNamesAndOrdinalsUndecorated) {
    if (std::string(GetParam().folder).empty()) GTEST_SKIP() << "this Windows build is not made";
    const fs::path dll = fs::path(GetParam().folder) / "pkinova/pkinova.dll";
    ASSERT_TRUE(fs::exists(dll)) << dll;
    const Image image = ReadImage(dll);
    EXPECT_EQ(image.format, GetParam().format);
    const auto expected = DefExports();
    ASSERT_FALSE(expected.empty());
    // Equal maps: the same names (so none decorated with "_" or "@bytes")
    // with the same ordinals.
    EXPECT_EQ(image.exports, expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, ExportsTest,
                         ::testing::Values(Build{KIT_WINDOWS_DIR, "pei-i386"},
                                           Build{KIT_WINDOWS64_DIR, "pei-x86-64"}),
                         [](const auto& info) {
                             return std::string(info.param.format) == "pei-i386" ? "bits32"
                                                                                 : "bits64";
                         });

}  // namespace
