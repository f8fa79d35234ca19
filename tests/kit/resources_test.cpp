// The Windows images of the kit as the Windows builds make them: a version
// resource naming TessalyCRM 2.0, its maker and the file; the administrator
// manifest on the two programs that write HKEY_LOCAL_MACHINE and the system
// folder; no debug sections, which live in <image>.debug beside the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every read is checked against the end of the bytes read.
void Need(const Bytes& b, size_t at, size_t size) {
    if (at > b.size() || size > b.size() - at) throw std::out_of_range("past the end");
}

// A little-endian field of one, two or four bytes.
uint32_t Le(const Bytes& b, size_t at, size_t width) {
    Need(b, at, width);
    uint32_t v = 0;
    for (size_t i = width; i-- > 0;) v = v << 8 | b[at + i];
    return v;
}

struct Section {
    std::string name;
    uint32_t rva, size, offset;
};

// The section table and the resource directory of a PE image.
struct Image {
    std::vector<Section> sections;
    uint32_t resourceRva = 0;
    Bytes bytes;

    size_t Offset(uint32_t rva) const {
        for (const Section& s : sections)
            if (rva >= s.rva && rva - s.rva < s.size) return s.offset + (rva - s.rva);
        throw std::out_of_range("address outside every section");
    }
};

Image ReadImage(const fs::path& path) {
    Image image;
    image.bytes = ReadFile(path);
    const Bytes& b = image.bytes;
    const size_t pe = Le(b, 0x3c, 4);
    if (Le(b, pe, 4) != 0x4550) throw std::runtime_error("no PE signature");
    const size_t coff = pe + 4, optional = coff + 20;
    const uint32_t sectionCount = Le(b, coff + 2, 2);
    // Names longer than eight bytes are "/offset" into the string table
    // that follows the symbol table.
    const size_t strings = Le(b, coff + 8, 4) + 18 * size_t{Le(b, coff + 12, 4)};
    const bool pe32plus = Le(b, optional, 2) == 0x20b;
    const size_t directories = optional + (pe32plus ? 112 : 96);
    image.resourceRva = Le(b, directories + 2 * 8, 4);
    const size_t table = optional + Le(b, coff + 16, 2);
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const size_t at = table + 40 * i;
        Need(b, at, 40);
        std::string name(reinterpret_cast<const char*>(&b[at]), 8);
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        if (name.starts_with("/")) {
            size_t p = strings + std::stoul(name.substr(1));
            name.clear();
            while (Le(b, p, 1) != 0) name += static_cast<char>(b[p++]);
        }
        image.sections.push_back({name, Le(b, at + 12, 4), Le(b, at + 16, 4), Le(b, at + 20, 4)});
    }
    return image;
}

// The data of the first resource of the given type and id (any language).
std::optional<Bytes> Resource(const Image& image, uint32_t type, uint32_t id) {
    if (image.resourceRva == 0) return std::nullopt;
    const Bytes& b = image.bytes;
    const size_t root = image.Offset(image.resourceRva);
    // One level of the directory tree: the entry with this id, or the first.
    auto entry = [&](size_t directory, std::optional<uint32_t> want) -> std::optional<uint32_t> {
        const uint32_t count = Le(b, directory + 12, 2) + Le(b, directory + 14, 2);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t e = directory + 16 + 8 * i;
            if (!want || Le(b, e, 4) == *want) return Le(b, e + 4, 4) & 0x7fffffff;
        }
        return std::nullopt;
    };
    auto names = entry(root, type);
    if (!names) return std::nullopt;
    auto languages = entry(root + *names, id);
    if (!languages) return std::nullopt;
    auto leaf = entry(root + *languages, std::nullopt);
    if (!leaf) return std::nullopt;
    const size_t data = image.Offset(Le(b, root + *leaf, 4));
    const uint32_t size = Le(b, root + *leaf + 4, 4);
    Need(b, data, size);
    return Bytes(b.begin() + data, b.begin() + data + size);
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// A block of a version resource: length, value length, type (1: the value is
// text, counted in UTF-16 units), key, the value and child blocks, each part
// starting on a four-byte boundary.
struct Block {
    std::string key;
    Bytes value;
    std::vector<Block> children;
};

Block ReadBlock(const Bytes& b, size_t at) {
    const size_t length = Le(b, at, 2);
    if (length < 6) throw std::runtime_error("version block too short");
    const size_t end = at + length;
    const uint32_t valueLength = Le(b, at + 2, 2) * (Le(b, at + 4, 2) == 1 ? 2 : 1);
    Block block;
    std::u16string key;
    size_t p = at + 6;
    for (; Le(b, p, 2) != 0; p += 2) key += static_cast<char16_t>(Le(b, p, 2));
    block.key = Utf8(key);
    p = (p + 2 + 3) & ~size_t{3};
    Need(b, p, valueLength);
    block.value.assign(b.begin() + p, b.begin() + p + valueLength);
    for (p = (p + valueLength + 3) & ~size_t{3}; p < end; p = (p + Le(b, p, 2) + 3) & ~size_t{3})
        block.children.push_back(ReadBlock(b, p));
    return block;
}

std::string Text(const Bytes& value) {
    std::u16string text;
    for (size_t i = 0; i + 1 < value.size() && (value[i] | value[i + 1]) != 0; i += 2)
        text += static_cast<char16_t>(value[i] | value[i + 1] << 8);
    return Utf8(text);
}

struct Version {
    uint32_t fileMs = 0, fileLs = 0, productMs = 0, productLs = 0, fileType = 0;
    std::string table;                         // key of the string table
    std::map<std::string, std::string> texts;  // its strings
    uint32_t language = 0, codePage = 0;       // the first translation
};

Version ReadVersion(const Bytes& resource) {
    const Block root = ReadBlock(resource, 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    Version v;
    if (root.value.size() < 52 || Le(root.value, 0, 4) != 0xfeef04bd) {
        ADD_FAILURE() << "no fixed file information";
        return v;
    }
    v.fileMs = Le(root.value, 8, 4);
    v.fileLs = Le(root.value, 12, 4);
    v.productMs = Le(root.value, 16, 4);
    v.productLs = Le(root.value, 20, 4);
    v.fileType = Le(root.value, 36, 4);
    for (const Block& child : root.children) {
        if (child.key == "StringFileInfo" && !child.children.empty()) {
            v.table = child.children[0].key;
            for (const Block& s : child.children[0].children) v.texts[s.key] = Text(s.value);
        }
        if (child.key == "VarFileInfo" && !child.children.empty() &&
            child.children[0].value.size() >= 4) {
            v.language = Le(child.children[0].value, 0, 2);
            v.codePage = Le(child.children[0].value, 2, 2);
        }
    }
    return v;
}

constexpr uint32_t kVersionType = 16, kManifestType = 24;
constexpr uint32_t kAppType = 1, kDllType = 2;  // VFT_APP, VFT_DLL

struct Shipped {
    const char* label;
    const char* build;
    const char* path;  // in the Windows build
    const char* name;
    const char* description;
    bool program;
};

class ShippedImageTest : public ::testing::TestWithParam<Shipped> {
protected:
    fs::path Path() const { return fs::path(GetParam().build) / GetParam().path; }
    void SetUp() override {
        if (std::string(GetParam().build).empty()) GTEST_SKIP() << "this Windows build is not made";
        ASSERT_TRUE(fs::exists(Path())) << Path();
    }
};

TEST_P(ShippedImageTest, VersionNamesTheProductAndTheFile) {
    const auto resource = Resource(ReadImage(Path()), kVersionType, 1);
    ASSERT_TRUE(resource) << "no version resource";
    Version v = ReadVersion(*resource);
    EXPECT_EQ(v.fileMs, 0x00020000u);  // 2.0.0.0
    EXPECT_EQ(v.fileLs, 0u);
    EXPECT_EQ(v.productMs, 0x00020000u);
    EXPECT_EQ(v.productLs, 0u);
    EXPECT_EQ(v.fileType, GetParam().program ? kAppType : kDllType);
    // Windows finds the strings under the key its translation names:
    // Simplified Chinese in code page 936.
    EXPECT_EQ(v.language, 0x0804u);
    EXPECT_EQ(v.codePage, 936u);
    EXPECT_EQ(v.table, "080403a8");
    EXPECT_EQ(v.texts["ProductName"], "TessalyCRM");
    EXPECT_EQ(v.texts["ProductVersion"], "2.0");
    EXPECT_EQ(v.texts["FileVersion"], "2.0");
    EXPECT_EQ(v.texts["CompanyName"], "Quorvane");
    EXPECT_EQ(v.texts["FileDescription"], GetParam().description);
    EXPECT_EQ(v.texts["OriginalFilename"], GetParam().name);
    EXPECT_NE(v.texts["LegalCopyright"].find("Quorvane"), std::string::npos);
}

TEST_P(ShippedImageTest, ProgramsAskForAdministratorRights) {
    const auto manifest = Resource(ReadImage(Path()), kManifestType, 1);
    if (!GetParam().program) {
        EXPECT_FALSE(manifest) << "a library carries no process manifest";
        return;
    }
    ASSERT_TRUE(manifest) << "no manifest";
    const std::string xml(manifest->begin(), manifest->end());
    EXPECT_TRUE(std::regex_search(
        xml, std::regex(R"(<requestedExecutionLevel\s+level="requireAdministrator")")))
        << xml;
    // Windows Vista, 7, 8, 8.1, and 10 and 11.
    for (const char* os :
         {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
          "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
          "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(xml.find(std::string("<supportedOS Id=\"{") + os + "}\"/>"), std::string::npos)
            << os;
}

TEST_P(ShippedImageTest, DebugInformationLivesBesideTheImage) {
    auto debugSections = [](const fs::path& path) {
        std::vector<std::string> names;
        for (const Section& s : ReadImage(path).sections)
            if (s.name.starts_with(".debug_")) names.push_back(s.name);
        return names;
    };
    EXPECT_EQ(debugSections(Path()), std::vector<std::string>{});
    bool linked = false;
    for (const Section& s : ReadImage(Path()).sections) linked |= s.name == ".gnu_debuglink";
    EXPECT_TRUE(linked) << "no link to the debug file";
    fs::path debug = Path();
    debug += ".debug";
    ASSERT_TRUE(fs::exists(debug)) << debug;
    const auto kept = debugSections(debug);
    EXPECT_NE(std::find(kept.begin(), kept.end(), ".debug_info"), kept.end());
}

INSTANTIATE_TEST_SUITE_P(
    Kit, ShippedImageTest,
    ::testing::Values(Shipped{"Setup", KIT_WINDOWS_DIR, "setup/Setup.exe", "Setup.exe",
                              "TessalyCRM 2.0 安装程序", true},
                      Shipped{"UnInstall", KIT_WINDOWS_DIR, "uninstall/UnInstall.exe",
                              "UnInstall.exe", "TessalyCRM 2.0 卸载程序", true},
                      Shipped{"Zipdll", KIT_WINDOWS_DIR, "tools/zipdll/Zipdll.dll", "Zipdll.dll",
                              "TessalyCRM 安装包解压缩库", false},
                      Shipped{"pkinova32", KIT_WINDOWS_DIR, "pkinova/pkinova.dll", "pkinova.dll",
                              "pkinova 证书与密码库", false},
                      Shipped{"pkinova64", KIT_WINDOWS64_DIR, "pkinova/pkinova.dll", "pkinova.dll",
                              "pkinova 证书与密码库", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
