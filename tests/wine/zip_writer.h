// ZIP archives for the tests' fixtures, written at test time.
#pragma once

#include <string>
#include <vector>

namespace wine_suite {

struct ZipMember {
    std::string name;  // stored as given: ANSI (GBK) bytes unless utf8Name
    std::string data;
    bool deflate = true;
    bool utf8Name = false;
};

// A whole archive: local headers and data, central directory, end record.
// Names ending in "/" are folders.
std::string MakeZip(const std::vector<ZipMember>& members);

}  // namespace wine_suite
