// bundle: certificates gathered into one file, as PEM blocks, a DER SET in
// the order given, or a certificates-only PKCS #7 (DER or PEM).
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

int run_bundle(const Arguments& args) {
    std::vector<LoadedCertificate> certificates;
    for (const std::string& path : args.operands()) {
        auto found = read_certificates(path);
        if (!found) return kExitFailure;
        for (auto& certificate : *found) certificates.push_back(std::move(certificate));
    }
    const bool pem = args.flag("--pem");
    const std::string out = args.option("--out").value_or("-");
    if (pem && !args.flag("--pkcs7")) {
        std::string text;
        for (const LoadedCertificate& certificate : certificates) {
            const auto block = pem_text(certificate.der, "CERTIFICATE");
            if (!block) return kExitFailure;
            text += *block;
        }
        return write_output(out, text);
    }
    // SET OF Certificate in the order given, as the library writes it for two.
    Bytes content;
    for (const LoadedCertificate& certificate : certificates)
        content.insert(content.end(), certificate.der.begin(), certificate.der.end());
    const Bytes set = der_element(0x31, content);
    if (!args.flag("--pkcs7")) return write_output(out, set);
    Bytes signedData(set.size() + 49);
    std::uint32_t length = 0;
    if (Crypt_Gen_Ie_Cert_Chain(set.data(), static_cast<std::uint32_t>(set.size()),
                                signedData.data(), &length) != 0)
        return library_failure("cannot wrap the certificates in PKCS #7",
                               "Crypt_Gen_Ie_Cert_Chain");
    signedData.resize(length);
    if (!pem) return write_output(out, signedData);
    const auto text = pem_text(signedData, "PKCS7");
    return text ? write_output(out, *text) : kExitFailure;
}

constexpr std::string_view kBundleOptions[] = {"--out"};
constexpr std::string_view kBundleFlags[] = {"--pkcs7", "--pem"};

constexpr Command kCommands[] = {
    {"bundle", "[--pkcs7] [--pem] [--out FILE] CERT...",
     "gather certificates (DER or PEM, several to a file) into one file, in the order given",
     kBundleOptions, kBundleFlags, 1, 1000, run_bundle,
     "Without options: the DER SET OF the certificates. --pem: the certificates as PEM blocks.\n"
     "--pkcs7: a certificates-only PKCS #7 SignedData (DER; with --pem, PEM \"PKCS7\").\n"
     "--out FILE (default -, standard output). Input without a certificate is refused.\n"
     "example: pkinova bundle --pkcs7 --out chain.p7b alice.pem ca.pem"},
};

}  // namespace

std::span<const Command> bundle_commands() { return kCommands; }

}  // namespace cli
