// version, der2pem and pem2der.
#include <cstdio>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

int run_version(const Arguments&) {
    uint32_t major = 0;
    uint32_t minor = 0;
    Crypt_Get_Soft_Version(&major, &minor);
    std::printf("pkinova %u.%u\n", major, minor);
    return kExitOk;
}

int run_der2pem(const Arguments& args);

// Input without a PEM block, or whose block holds nothing, is refused rather
// than turned into a few stray bytes.
int run_pem2der(const Arguments& args) {
    const std::string& in = args.operands()[0];
    const auto pem = read_input(in);
    if (!pem) return kExitFailure;
    const std::string_view text(reinterpret_cast<const char*>(pem->data()), pem->size());
    if (text.find("-----BEGIN ") == std::string_view::npos)
        return fail(in + " holds no PEM block (\"-----BEGIN ...-----\")");
    Bytes der(pem->size() / 4 * 3 + 3);
    uint32_t derLength = 0;
    if (PEM2DER_data_format(text.data(), static_cast<uint32_t>(text.size()), der.data(),
                            &derLength) != 0)
        return library_failure(in + " holds a broken PEM block", "PEM2DER_data_format");
    if (derLength == 0) return fail(in + " holds an empty PEM block");
    der.resize(derLength);
    return write_output(args.operands()[1], der);
}

constexpr std::string_view kLabelOption[] = {"--label"};

constexpr Command kCommands[] = {
    {"version",
     "",
     "print the library version (also pkinova --version)",
     {},
     {},
     0,
     0,
     run_version,
     "example: pkinova version"},
    {"der2pem",
     "--label LABEL IN OUT",
     "wrap the DER file IN in PEM armour \"-----BEGIN LABEL-----\" ... \"-----END LABEL-----\"",
     kLabelOption,
     {},
     2,
     2,
     run_der2pem,
     "The lines end in CR LF as the library writes them. - reads standard input or writes\n"
     "standard output.\n"
     "example: pkinova der2pem --label CERTIFICATE ca.der ca.pem"},
    {"pem2der",
     "IN OUT",
     "take the PEM file IN back to DER",
     {},
     {},
     2,
     2,
     run_pem2der,
     "IN must hold a \"-----BEGIN ...-----\" block; the first one is decoded.\n"
     "example: pkinova pem2der ca.pem ca.der"},
};

int run_der2pem(const Arguments& args) {
    const auto label = args.option("--label");
    if (!label) return usage_error(kCommands[1], "--label is required");
    // The reader finds the armour by its dashes, and each armour line is one line.
    if (label->find_first_of("-\r\n") != std::string::npos) {
        return usage_error(kCommands[1], "the label must not contain '-' or line breaks");
    }
    const std::string& in = args.operands()[0];
    const auto der = read_input(in);
    if (!der) return kExitFailure;
    const std::string header = "-----BEGIN " + *label + "-----";
    const std::string footer = "-----END " + *label + "-----";
    const std::size_t symbols = (der->size() + 2) / 3 * 4;
    const std::size_t lines = (symbols + 63) / 64;
    std::string pem(header.size() + footer.size() + symbols + 2 * lines + 5, '\0');
    uint32_t pemLength = 0;
    if (DER2PEM_data_format(der->data(), static_cast<uint32_t>(der->size()), pem.data(), &pemLength,
                            header.c_str(), footer.c_str()) != 0) {
        return library_failure("cannot write the PEM form of " + in, "DER2PEM_data_format");
    }
    const auto* text = reinterpret_cast<const std::uint8_t*>(pem.data());
    return write_output(args.operands()[1], {text, pemLength});
}

}  // namespace

std::span<const Command> frame_commands() { return kCommands; }

}  // namespace cli
