// Key commands: genkey makes a pair, pubkey takes the public key out of
// whatever holds one, and `show key` describes a key.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

// Room the library's outputs need for the largest keys it generates (4096 bits).
constexpr std::size_t kPublicDerRoom = 526;
constexpr std::size_t kPrivateDerRoom = 2351;
constexpr std::uint32_t kKeySizes[] = {1024, 2048, 3072, 4096};
constexpr std::string_view kDefaultBits = "2048";

const Command& key_command(std::string_view name);

// The public key DER, or its PEM "RSA PUBLIC KEY" form.
int write_public_key(const std::string& path, std::span<const std::uint8_t> der, bool pem) {
    if (!pem) return write_output(path, der);
    const auto text = pem_text(der, "RSA PUBLIC KEY");
    return text ? write_output(path, *text) : kExitFailure;
}

int run_genkey(const Arguments& args) {
    const Command& command = key_command("genkey");
    const std::string& keyPath = args.operands()[0];
    for (const std::string_view reserved : {"keypair.db1", "keypair.db2", "keypair.db3",
                                            "keypair.db4", "keypair.db5", "keypair.out"}) {
        if (keyPath == reserved)
            return usage_error(command, "'" + keyPath +
                                            "' is a name the key store reserves; give a path "
                                            "such as ./" +
                                            keyPath);
    }
    if (keyPath == "-") return usage_error(command, "the key file must be a file, not -");
    const std::string bitsText = args.option("--bits").value_or(std::string(kDefaultBits));
    const auto bits = parse_count(bitsText, 1024, 4096);
    if (!bits ||
        std::ranges::find(kKeySizes, static_cast<std::uint32_t>(*bits)) == std::end(kKeySizes))
        return usage_error(command, "--bits must be 1024, 2048, 3072 or 4096");
    if (*bits == 1024)
        warn(
            "1024-bit keys are refused by current software (OpenSSL 3, GnuTLS, browsers); "
            "2048 is the default");
    struct stat about {};
    if (::lstat(keyPath.c_str(), &about) == 0 && !args.flag("--force"))
        return fail(keyPath + " exists; give --force to replace the key it holds");
    // The pair comes back without being stored; both files are written beside
    // their targets and renamed only when both are complete.
    std::array<std::uint8_t, kPublicDerRoom> publicDer{};
    SecretBytes privateDer{Bytes(kPrivateDerRoom)};
    std::uint32_t publicLength = 0, privateLength = 0;
    if (Crypt_GenRSAKeyPair_Ex(static_cast<std::uint32_t>(*bits), "keypair.out", "",
                               publicDer.data(), kPublicDerRoom, &publicLength,
                               privateDer.bytes.data(), kPrivateDerRoom, &privateLength) != 0)
        return library_failure("no key pair could be generated", "Crypt_GenRSAKeyPair_Ex");
    Output keyFile(keyPath, 0600);
    const std::span<const std::uint8_t> publicKey(publicDer.data(), publicLength);
    std::optional<std::string> pem;
    if (args.flag("--pem") && !(pem = pem_text(publicKey, "RSA PUBLIC KEY"))) return kExitFailure;
    Output publicFile(args.operands()[1]);
    const bool written =
        keyFile.write({privateDer.bytes.data(), privateLength}) &&
        (pem ? publicFile.write({reinterpret_cast<const std::uint8_t*>(pem->data()), pem->size()})
             : publicFile.write(publicKey));
    return written && keyFile.commit() && publicFile.commit() ? kExitOk : kExitFailure;
}

int run_pubkey(const Arguments& args) {
    const auto key = read_any_key(args.operands()[0]);
    if (!key) return kExitFailure;
    return write_public_key(args.operands()[1], key->publicKey, !args.flag("--der"));
}

constexpr std::string_view kGenkeyFlags[] = {"--pem", "--force"};
constexpr std::string_view kGenkeyOptions[] = {"--bits"};
constexpr std::string_view kDerFlag[] = {"--der"};

constexpr Command kCommands[] = {
    {"genkey", "[--bits N] [--pem] [--force] KEYFILE PUBOUT",
     "new RSA key pair: key file KEYFILE (owner only), public key to PUBOUT", kGenkeyOptions,
     kGenkeyFlags, 2, 2, run_genkey,
     "KEYFILE receives the private key (PKCS #1 DER, mode 0600); an existing file is kept\n"
     "unless --force. PUBOUT receives the public key, DER unless --pem (\"RSA PUBLIC KEY\");\n"
     "- writes it to standard output. Both files appear complete or not at all.\n"
     "--bits: 2048 (default), 3072, 4096, or 1024, which current software refuses.\n"
     "example: pkinova genkey --pem ./alice.key alice.pub.pem"},
    {"pubkey",
     "[--der] IN OUT",
     "write the public key of a key, certificate or request (PEM unless --der)",
     {},
     kDerFlag,
     2,
     2,
     run_pubkey,
     "IN: a key file, PEM \"RSA PRIVATE KEY\", PKCS #8 \"PRIVATE KEY\", a public key, a\n"
     "certificate or a PKCS #10 request (DER or PEM). OUT: \"RSA PUBLIC KEY\" PEM, or DER with\n"
     "--der (- for standard output).\n"
     "example: pkinova pubkey ca.pem ca.pub.pem"},
};

const Command& key_command(std::string_view name) { return command_in(kCommands, name); }

}  // namespace

std::span<const Command> key_commands() { return kCommands; }

int show_key(const std::string& path) {
    const auto key = read_any_key(path);
    if (!key) return kExitFailure;
    const auto numbers = rsa_public_numbers(key->publicKey);
    if (!numbers) return fail(path + " holds no RSA key the library can read");
    const std::span<const std::uint8_t> n = numbers->modulus;
    const std::uint32_t bits = numbers->bits;
    std::array<std::uint8_t, 20> digest{};
    std::uint32_t digestLength = 0;
    if (Crypt_Gen_Hash(3, n.data(), static_cast<std::uint32_t>(n.size()), digest.data(),
                       &digestLength) != 0)
        return library_failure("cannot hash the modulus", "Crypt_Gen_Hash");
    std::printf("RSA %s key, %u bit\n", key->isPrivate ? "private" : "public", bits);
    std::printf("modulus SHA-1: %s\n", hex_upper({digest.data(), digestLength}, ":").c_str());
    const auto pem = pem_text(key->publicKey, "RSA PUBLIC KEY");
    if (!pem) return kExitFailure;
    std::printf("%s", pem->c_str());
    return kExitOk;
}

}  // namespace cli
