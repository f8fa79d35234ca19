// The revocation reasons of a list entry: the names the tool takes, the
// library's mask bits and the texts openssl prints.
#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

// Reason names with their mask bits, and the texts openssl prints for them.
struct Reason {
    std::string_view name;
    std::uint32_t bit;
    std::string_view printed;
};
constexpr Reason kReasons[] = {
    {"unspecified", 0x01, "Unspecified"},
    {"keyCompromise", 0x02, "Key Compromise"},
    {"CACompromise", 0x04, "CA Compromise"},
    {"affiliationChanged", 0x08, "Affiliation Changed"},
    {"superseded", 0x10, "Superseded"},
    {"cessationOfOperation", 0x20, "Cessation Of Operation"},
    {"certificateHold", 0x40, "Certificate Hold"},
    {"AACompromise", 0x80, "AA Compromise"},
};

}  // namespace cli
