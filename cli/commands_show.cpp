// show: print a certificate, a revocation list or a request in the
// layout of openssl's -text. The first operand names the kind of file; each
// kind is one row of a table with its handler.
#include <cstdio>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

constexpr ShowKind kShowKinds[] = {
    {"cert", "an X.509 certificate", show_cert},
    {"crl", "a certificate revocation list", show_crl},
};

const Command& show_command();

int run_show(const Arguments& args) {
    const std::string& kind = args.operands()[0];
    for (const ShowKind& row : kShowKinds) {
        if (row.kind == kind) return row.show(args.operands()[1]);
    }
    std::string known;
    for (const ShowKind& row : kShowKinds) known.append(known.empty() ? "" : ", ").append(row.kind);
    return usage_error(show_command(), "unknown kind '" + kind + "' (" + known + ")");
}

constexpr Command kCommands[] = {
    {"show",
     "KIND FILE",
     "print FILE (PEM or DER) field by field like openssl -text; KIND: cert, crl",
     {},
     {},
     2,
     2,
     run_show},
};

const Command& show_command() { return kCommands[0]; }

}  // namespace

std::span<const Command> show_commands() { return kCommands; }

std::optional<Bytes> read_der_or_pem(const std::string& path) {
    auto content = read_file(path);
    if (!content) return std::nullopt;
    if (content->size() >= 0x7FFFFFFF) {
        std::fprintf(stderr, "pkinova: %s is too large\n", path.c_str());
        return std::nullopt;
    }
    if (!content->empty() && (*content)[0] == 0x30) return content;
    Bytes der(content->size() / 4 * 3 + 3);
    uint32_t derLength = 0;
    if (PEM2DER_data_format(reinterpret_cast<const char*>(content->data()),
                            static_cast<uint32_t>(content->size()), der.data(), &derLength) != 0 ||
        derLength == 0) {
        std::fprintf(stderr, "pkinova: %s is neither DER nor PEM\n", path.c_str());
        return std::nullopt;
    }
    der.resize(derLength);
    return der;
}

void print_hex_block(std::span<const std::uint8_t> bytes, int indent, int perLine) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % static_cast<std::size_t>(perLine) == 0) std::printf("%*s", indent, "");
        std::printf("%02x%s", bytes[i], i + 1 < bytes.size() ? ":" : "");
        if ((i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == bytes.size())
            std::printf("\n");
    }
}

// X.690 8.19: the first octet holds 40 * first + second arc; every arc is
// base 128, high bit set on all but its last octet.
std::string dotted_oid(std::span<const std::uint8_t> content) {
    std::string text;
    unsigned long long arc = 0;
    bool first = true;
    for (const std::uint8_t octet : content) {
        arc = (arc << 7) | (octet & 0x7F);
        if (octet & 0x80) continue;
        if (first) {
            const unsigned long long top = arc < 80 ? arc / 40 : 2;
            text = std::to_string(top);
            text.append(".").append(std::to_string(arc - top * 40));
            first = false;
        } else {
            text.append(".").append(std::to_string(arc));
        }
        arc = 0;
    }
    return text;
}

}  // namespace cli
