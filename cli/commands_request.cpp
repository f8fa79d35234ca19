// Certificate request commands: `req` makes a signed PKCS #10 request for a
// key file, and the `show` handlers print what a PKCS #10 request or a
// Netscape SPKAC holds, laid out like openssl's req -text and spkac.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

constexpr std::size_t kNameCount = 16;
constexpr std::size_t kPublicDerRoom = 140;
constexpr std::size_t kSignatureRoom = 128;
constexpr char kPrintableCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?";
constexpr char kRequestHeader[] = "-----BEGIN CERTIFICATE REQUEST-----";
constexpr char kRequestFooter[] = "-----END CERTIFICATE REQUEST-----";

using NameTexts = std::array<std::string, kNameCount>;

const Command& command_named(std::string_view name);

std::optional<std::size_t> attribute_index(std::string_view name) {
    for (std::size_t i = 0; i < kNameCount; ++i) {
        if (name == kNameKeys[i].shortName || name == kNameKeys[i].longName) return i;
    }
    return std::nullopt;
}

// Reads "/C=CN/O=Quorvane/CN=Alice": each attribute once, a backslash keeps
// the next character (so "\/" is a slash inside a value). On a problem,
// `problem` says what is wrong.
std::optional<NameTexts> parse_subject(std::string_view text, std::string& problem) {
    NameTexts names;
    if (text.empty() || text[0] != '/') {
        problem = "the subject must look like /C=CN/O=Org/CN=Name";
        return std::nullopt;
    }
    std::size_t at = 1;
    while (at < text.size()) {
        std::string type, value;
        bool inValue = false;
        for (; at < text.size() && text[at] != '/'; ++at) {
            char c = text[at];
            if (c == '\\' && at + 1 < text.size()) {
                c = text[++at];
            } else if (c == '=' && !inValue) {
                inValue = true;
                continue;
            }
            (inValue ? value : type) += c;
        }
        ++at;  // past the slash
        const auto index = attribute_index(type);
        if (!inValue || !index) {
            problem = "unknown subject attribute '" + type + "'";
            return std::nullopt;
        }
        if (value.empty() || !names[*index].empty()) {
            problem = "attribute '" + type + "' is empty or given twice";
            return std::nullopt;
        }
        if (value.size() >= PKINOVA_NAME_TEXT_SIZE) {
            problem = "attribute '" + type + "' has more than 255 characters";
            return std::nullopt;
        }
        names[*index] = std::move(value);
    }
    return names;
}

// DER length octets of a content length below 65536.
Bytes der_length(std::size_t length) {
    if (length < 0x80) return {static_cast<std::uint8_t>(length)};
    if (length < 0x100) return {0x81, static_cast<std::uint8_t>(length)};
    return {0x82, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

Bytes der_element(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    const Bytes length = der_length(content.size());
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// Where one element of a DER byte string lies.
struct Element {
    std::size_t start;    // its tag
    std::size_t content;  // its first content octet
    std::size_t end;      // one past its last octet
};

// The element whose tag is at `at`, or nothing when it runs past the end.
std::optional<Element> element_at(const Bytes& der, std::size_t at) {
    if (at + 2 > der.size()) return std::nullopt;
    std::size_t header = 2, length = der[at + 1];
    if (length & 0x80) {
        const std::size_t octets = length & 0x7F;
        if (octets == 0 || octets > 2 || at + 2 + octets > der.size()) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = length << 8 | der[at + 2 + i];
        header += octets;
    }
    if (at + header + length > der.size()) return std::nullopt;
    return Element{at, at + header, at + header + length};
}

// The library writes requests with an empty attribute set (A0 00 at the end
// of the body). A challenge password is added here: the body gets the
// attribute in place of the empty set and is signed again with the same key
// and algorithm (MD5 with RSA) through the library's signature function.
std::optional<Bytes> add_challenge(const Bytes& request, const std::string& keyFile,
                                   const std::string& challenge) {
    const auto outer = element_at(request, 0);
    const auto body = outer ? element_at(request, outer->content) : std::nullopt;
    const auto algorithm = body ? element_at(request, body->end) : std::nullopt;
    if (!algorithm || body->end - body->content < 2 || request[body->end - 2] != 0xA0 ||
        request[body->end - 1] != 0x00) {
        return std::nullopt;
    }

    // challengePassword (1.2.840.113549.1.9.7) with one value: a
    // PrintableString when its characters allow, else a UTF8String.
    Bytes attribute{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x07};
    const bool printable = challenge.find_first_not_of(kPrintableCharacters) == std::string::npos;
    const Bytes values = der_element(
        0x31, der_element(printable ? 0x13 : 0x0C, Bytes(challenge.begin(), challenge.end())));
    attribute.insert(attribute.end(), values.begin(), values.end());
    const Bytes attributes = der_element(0xA0, der_element(0x30, attribute));

    Bytes content(request.begin() + body->content, request.begin() + body->end - 2);
    content.insert(content.end(), attributes.begin(), attributes.end());
    const Bytes newBody = der_element(0x30, content);

    std::array<std::uint8_t, kSignatureRoom> signature{};
    uint32_t signatureLength = 0;
    if (Crypt_Gen_Signature(2, keyFile.c_str(), "", newBody.data(),
                            static_cast<uint32_t>(newBody.size()), signature.data(),
                            &signatureLength) != 0) {
        return std::nullopt;
    }
    Bytes signatureBits{0x00};
    signatureBits.insert(signatureBits.end(), signature.begin(),
                         signature.begin() + signatureLength);
    Bytes signedRequest = newBody;
    signedRequest.insert(signedRequest.end(), request.begin() + algorithm->start,
                         request.begin() + algorithm->end);
    const Bytes bits = der_element(0x03, signatureBits);
    signedRequest.insert(signedRequest.end(), bits.begin(), bits.end());
    return der_element(0x30, signedRequest);
}

std::optional<Bytes> to_pem(const Bytes& der) {
    const std::size_t symbols = (der.size() + 2) / 3 * 4;
    std::string pem(sizeof kRequestHeader + sizeof kRequestFooter + symbols + symbols / 32 + 16,
                    '\0');
    uint32_t pemLength = 0;
    if (DER2PEM_data_format(der.data(), static_cast<uint32_t>(der.size()), pem.data(), &pemLength,
                            kRequestHeader, kRequestFooter) != 0) {
        library_failure("DER2PEM_data_format");
        return std::nullopt;
    }
    return Bytes(pem.begin(), pem.begin() + pemLength);
}

int run_req(const Arguments& args) {
    const Command& command = command_named("req");
    const auto subject = args.option("--subject");
    if (!subject) return usage_error(command, "--subject is required");
    std::string problem;
    const auto names = parse_subject(*subject, problem);
    if (!names) return usage_error(command, problem);
    const auto challenge = args.option("--challenge");
    if (challenge && (challenge->empty() || challenge->size() > 255))
        return usage_error(command, "the challenge needs 1 to 255 characters");

    const std::string& keyFile = args.operands()[0];
    std::array<std::uint8_t, kPublicDerRoom> publicDer{};
    uint32_t publicLength = 0;
    if (Crypt_GetRSAPublicKey(keyFile.c_str(), "", publicDer.data(), &publicLength) != 0)
        return library_failure("Crypt_GetRSAPublicKey");

    Bytes request(PKINOVA_PKCS10_SIZE);
    uint32_t requestLength = 0;
    const auto n = [&names](std::size_t i) { return (*names)[i].c_str(); };
    if (Crypt_Encode_Pkcs10(0, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10),
                            n(11), n(12), n(13), n(14), n(15), publicDer.data(), publicLength,
                            keyFile.c_str(), "", request.data(), &requestLength) != 0) {
        return library_failure("Crypt_Encode_Pkcs10");
    }
    request.resize(requestLength);
    if (challenge) {
        auto withChallenge = add_challenge(request, keyFile, *challenge);
        if (!withChallenge) return library_failure("Crypt_Gen_Signature");
        request = std::move(*withChallenge);
    }
    if (args.flag("--der")) return write_file(args.operands()[1], request) ? kExitOk : kExitFailure;
    const auto pem = to_pem(request);
    if (!pem) return kExitFailure;
    return write_file(args.operands()[1], *pem) ? kExitOk : kExitFailure;
}

constexpr std::string_view kReqValueOptions[] = {"--subject", "--challenge"};
constexpr std::string_view kReqFlagOptions[] = {"--der"};

constexpr Command kCommands[] = {
    {"req", "KEY-FILE OUT --subject /C=CN/O=ORG/CN=NAME [--challenge TEXT] [--der]",
     "make a PKCS #10 request for the key file's key, signed with it (PEM unless --der)",
     kReqValueOptions, kReqFlagOptions, 2, 2, run_req},
};

const Command& command_named(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return command;
    }
    return kCommands[0];
}

// A request file: DER when it starts with a SEQUENCE tag, else PEM (or bare
// Base64). An SPKAC file may also be the "SPKAC=..." line openssl writes.
std::optional<Bytes> read_request(const std::string& path) {
    auto content = read_file(path);
    if (!content) return std::nullopt;
    if (!content->empty() && (*content)[0] == 0x30) return content;
    std::string text(content->begin(), content->end());
    if (text.rfind("SPKAC=", 0) == 0) text.erase(0, 6);
    Bytes der(text.size() / 4 * 3 + 3);
    uint32_t derLength = 0;
    if (PEM2DER_data_format(text.c_str(), static_cast<uint32_t>(text.size()), der.data(),
                            &derLength) != 0) {
        std::fprintf(stderr, "pkinova show: %s is neither DER nor PEM nor Base64\n", path.c_str());
        return std::nullopt;
    }
    der.resize(derLength);
    return der;
}

// An RSA public key in the layout of openssl's -text, `indent` spaces in.
void print_rsa_key(const std::uint8_t* key, uint32_t keyLength, int indent) {
    uint32_t bits = 0;
    std::array<std::uint8_t, 128> modulus{}, exponent{};
    if (Crypt_Decode_Pubkey_Info(key, keyLength, &bits, modulus.data(), exponent.data()) != 0) {
        std::printf("%*sUnable to load Public Key\n", indent, "");
        return;
    }
    std::printf("%*sPublic-Key: (%u bit)\n%*sModulus:\n", indent, "", bits, indent, "");
    const std::size_t bytes = (bits + 7) / 8;
    Bytes m(modulus.end() - static_cast<long>(bytes), modulus.end());
    if (!m.empty() && (m[0] & 0x80)) m.insert(m.begin(), 0);
    print_hex_block(m, indent + 4, 15);
    unsigned long long e = 0;
    for (const std::uint8_t octet : exponent) e = e << 8 | octet;
    std::printf("%*sExponent: %llu (0x%llx)\n", indent, "", e, e);
}

// The subject as openssl prints it ("C = CN, O = Quorvane, CN = Alice"), in
// the order the library writes the attributes: postOfficeBox comes last.
std::string subject_text(
    const std::array<std::array<char, PKINOVA_NAME_TEXT_SIZE>, kNameCount>& names) {
    static constexpr std::size_t kOrder[kNameCount] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                       8, 9, 10, 11, 12, 14, 15, 13};
    std::string text;
    for (const std::size_t i : kOrder) {
        if (names[i][0] == '\0') continue;
        if (!text.empty()) text += ", ";
        text += std::string(kNameKeys[i].shortName) + " = " + names[i].data();
    }
    return text;
}

}  // namespace

std::span<const Command> request_commands() { return kCommands; }

std::optional<RequestContents> pkcs10_contents(std::span<const std::uint8_t> der) {
    uint32_t version = 0;
    std::array<std::array<char, PKINOVA_NAME_TEXT_SIZE>, kNameCount> names{};
    std::array<std::uint8_t, PKINOVA_REQUEST_KEY_SIZE> key{};
    uint32_t keyLength = 0;
    const auto n = [&names](std::size_t i) { return names[i].data(); };
    if (Crypt_Decode_Pkcs10(der.data(), static_cast<uint32_t>(der.size()), &version, n(0), n(1),
                            n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12),
                            n(13), n(14), n(15), key.data(), &keyLength) != 0) {
        return std::nullopt;
    }
    RequestContents contents;
    for (std::size_t i = 0; i < kNameCount; ++i) contents.subject[i] = names[i].data();
    contents.publicKey.assign(key.begin(), key.begin() + keyLength);
    return contents;
}

int show_req(const std::string& path) {
    const auto der = read_request(path);
    if (!der) return kExitFailure;
    uint32_t version = 0;
    std::array<std::array<char, PKINOVA_NAME_TEXT_SIZE>, kNameCount> names{};
    std::array<std::uint8_t, PKINOVA_REQUEST_KEY_SIZE> key{};
    uint32_t keyLength = 0;
    const auto n = [&names](std::size_t i) { return names[i].data(); };
    if (Crypt_Decode_Pkcs10(der->data(), static_cast<uint32_t>(der->size()), &version, n(0), n(1),
                            n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12),
                            n(13), n(14), n(15), key.data(), &keyLength) != 0) {
        return library_failure("Crypt_Decode_Pkcs10");
    }
    std::printf(
        "Certificate Request:\n    Data:\n        Version: %u (0x%x)\n        Subject: %s\n"
        "        Subject Public Key Info:\n            Public Key Algorithm: rsaEncryption\n",
        version + 1, version, subject_text(names).c_str());
    print_rsa_key(key.data(), keyLength, 16);
    return kExitOk;
}

int show_spkac(const std::string& path) {
    const auto der = read_request(path);
    if (!der) return kExitFailure;
    std::array<std::uint8_t, PKINOVA_REQUEST_KEY_SIZE> key{};
    uint32_t keyLength = 0;
    std::array<char, PKINOVA_CHALLENGE_SIZE> challenge{};
    if (Crypt_Decode_NetscapeCertReq(der->data(), static_cast<uint32_t>(der->size()), key.data(),
                                     &keyLength, challenge.data()) != 0) {
        return library_failure("Crypt_Decode_NetscapeCertReq");
    }
    std::printf("Netscape SPKI:\n  Public Key Algorithm: rsaEncryption\n");
    print_rsa_key(key.data(), keyLength, 4);
    std::printf("  Challenge String: %s\n", challenge.data());
    return kExitOk;
}

}  // namespace cli
