// A test fixture that gives each test a fresh folder under /tmp, removed with
// all it holds when the test ends. Files in it are named relative to it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// Content is what files are read into and written from: std::string for
// text, a byte vector for binary data.
template <class Content>
class ScratchDirTest : public ::testing::Test {
protected:
    // The folder is /tmp/PREFIX-XXXXXX; a folder that cannot be made fails
    // the test before it starts.
    explicit ScratchDirTest(const std::string& prefix) : dir_(make_dir(prefix)) {}
    ~ScratchDirTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::filesystem::path& dir() const { return dir_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    Content read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Content(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void write(const std::string& name, const Content& content) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }

private:
    static std::filesystem::path make_dir(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), pattern);
        return pattern;
    }

    std::filesystem::path dir_;
};
