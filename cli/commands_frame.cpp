// version, der2pem and pem2der.
#include <cstdio>
#include <limits>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

bool fits_library_length(const Bytes& bytes, const std::string& path) {
    if (bytes.size() < std::numeric_limits<uint32_t>::max() / 2) return true;
    std::fprintf(stderr, "pkinova: %s is too large\n", path.c_str());
    return false;
}

int run_version(const Arguments&) {
    uint32_t major = 0;
    uint32_t minor = 0;
    Crypt_Get_Soft_Version(&major, &minor);
    std::printf("pkinova %u.%u\n", major, minor);
    return kExitOk;
}

int run_der2pem(const Arguments& args);

int run_pem2der(const Arguments& args) {
    const std::string& in = args.operands()[0];
    const auto pem = read_file(in);
    if (!pem || !fits_library_length(*pem, in)) return kExitFailure;
    Bytes der(pem->size() / 4 * 3 + 3);
    uint32_t derLength = 0;
    if (PEM2DER_data_format(reinterpret_cast<const char*>(pem->data()),
                            static_cast<uint32_t>(pem->size()), der.data(), &derLength) != 0) {
        return library_failure("PEM2DER_data_format");
    }
    der.resize(derLength);
    return write_file(args.operands()[1], der) ? kExitOk : kExitFailure;
}

constexpr std::string_view kLabelOption[] = {"--label"};

constexpr Command kCommands[] = {
    {"version", "", "print the library version", {}, {}, 0, 0, run_version},
    {"der2pem",
     "--label LABEL IN OUT",
     "wrap the DER file IN in PEM armour \"-----BEGIN LABEL-----\" ... \"-----END LABEL-----\"",
     kLabelOption,
     {},
     2,
     2,
     run_der2pem},
    {"pem2der",
     "IN OUT",
     "take the PEM (or bare Base64) file IN back to DER",
     {},
     {},
     2,
     2,
     run_pem2der},
};

int run_der2pem(const Arguments& args) {
    const auto label = args.option("--label");
    if (!label) return usage_error(kCommands[1], "--label is required");
    // The reader finds the armour by its dashes, and each armour line is one line.
    if (label->find_first_of("-\r\n") != std::string::npos) {
        return usage_error(kCommands[1], "the label must not contain '-' or line breaks");
    }
    const std::string& in = args.operands()[0];
    const auto der = read_file(in);
    if (!der || !fits_library_length(*der, in)) return kExitFailure;
    const std::string header = "-----BEGIN " + *label + "-----";
    const std::string footer = "-----END " + *label + "-----";
    const std::size_t symbols = (der->size() + 2) / 3 * 4;
    const std::size_t lines = (symbols + 63) / 64;
    std::string pem(header.size() + footer.size() + symbols + 2 * lines + 5, '\0');
    uint32_t pemLength = 0;
    if (DER2PEM_data_format(der->data(), static_cast<uint32_t>(der->size()), pem.data(), &pemLength,
                            header.c_str(), footer.c_str()) != 0) {
        return library_failure("DER2PEM_data_format");
    }
    const auto* text = reinterpret_cast<const std::uint8_t*>(pem.data());
    return write_file(args.operands()[1], {text, pemLength}) ? kExitOk : kExitFailure;
}

}  // namespace

std::span<const Command> frame_commands() { return kCommands; }

}  // namespace cli
