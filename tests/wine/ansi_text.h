// Texts of the kit's windows and registry values are ANSI text in code page
// 936 (GBK); the tests write them in UTF-8 and compare bytes after converting.
#pragma once

#include <string>
#include <string_view>

namespace wine_suite {

// UTF-8 to GBK bytes; throws std::runtime_error on text GBK cannot hold.
std::string Gbk(std::string_view utf8);

// GBK bytes to UTF-8, for file names and readable failure messages.
std::string Utf8(std::string_view gbk);

}  // namespace wine_suite
