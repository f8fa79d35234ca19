// show: print a certificate, a revocation list, a request or a key in the
// layout of openssl's -text. The first operand names the kind of file; each
// kind is one row of a table with its handler.
#include <string>

#include "cli.h"

namespace cli {

namespace {

struct ShowKind {
    std::string_view kind;
    std::string_view description;
    int (*show)(const std::string& path);
};

constexpr ShowKind kShowKinds[] = {
    {"cert", "an X.509 certificate", show_cert},
    {"crl", "a certificate revocation list", show_crl},
    {"req", "a PKCS #10 request", show_req},
    {"spkac", "a Netscape SPKAC (openssl's SPKAC= line, Base64 or DER)", show_spkac},
    {"key", "a private key (key file, PEM or PKCS #8) or a public key", show_key},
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
     "print FILE (PEM or DER, - for standard input) field by field like openssl -text",
     {},
     {},
     2,
     2,
     run_show,
     "KIND is one of:\n"
     "  cert   an X.509 certificate (the serial in decimal and hexadecimal), every extension:\n"
     "         by openssl's name with its value where the tool reads it, else in hex\n"
     "  crl    a certificate revocation list\n"
     "  req    a PKCS #10 request\n"
     "  spkac  a Netscape SPKAC (openssl's SPKAC= line, Base64 or DER)\n"
     "  key    a private key (key file, PEM \"RSA PRIVATE KEY\" or PKCS #8) or a public key:\n"
     "         its size, the SHA-1 fingerprint of the modulus and the public key in PEM\n"
     "Names show every attribute in the order of the encoding, \"C = CN, O = Quorvane\",\n"
     "values in UTF-8 with the escapes of RFC 4514 (\\, for a comma in a value).\n"
     "example: pkinova show cert alice.pem"},
};

const Command& show_command() { return kCommands[0]; }

}  // namespace

std::span<const Command> show_commands() { return kCommands; }

}  // namespace cli
