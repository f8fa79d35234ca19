// Certificate commands: cert (issue), verify-cert, bundle, and the handler
// that `show cert` runs.
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

constexpr std::size_t kNameFields = 16;
constexpr std::size_t kNameRoom = 256;
constexpr std::size_t kPolicies = 4;

// Extension bits of the library's interface.
constexpr uint32_t kAki = 0x001, kKeyUsage = 0x002, kPkup = 0x004, kPoliciesBit = 0x008,
                   kBasic = 0x010, kNetscape = 0x040, kHashedRoot = 0x080, kSetType = 0x100;

using NameTexts = std::array<std::string, kNameFields>;

// Bit names, bit i of the library's sets first.
constexpr std::string_view kKeyUsageNames[] = {
    "digitalSignature", "nonRepudiation", "keyEncipherment", "dataEncipherment", "keyAgreement",
    "keyCertSign",      "cRLSign",        "encipherOnly",    "decipherOnly"};
constexpr std::string_view kKeyUsageText[] = {
    "Digital Signature", "Non Repudiation", "Key Encipherment",
    "Data Encipherment", "Key Agreement",   "Certificate Sign",
    "CRL Sign",          "Encipher Only",   "Decipher Only"};
constexpr std::string_view kNetscapeNames[] = {"client",   "server", "email",   "objsign",
                                               "reserved", "sslCA",  "emailCA", "objCA"};
constexpr std::string_view kNetscapeText[] = {"SSL Client",     "SSL Server",       "S/MIME",
                                              "Object Signing", "Unused",           "SSL CA",
                                              "S/MIME CA",      "Object Signing CA"};
constexpr std::string_view kSetTypeNames[] = {"card", "mer", "pgwy", "cca", "mca",
                                              "pca",  "gca", "bca",  "rca", "acq"};
// --critical names, in the order of the extension bits.
struct ExtensionName {
    std::string_view name;
    uint32_t bit;
};
constexpr ExtensionName kExtensionNames[] = {{"keyUsage", kKeyUsage},
                                             {"privateKeyUsagePeriod", kPkup},
                                             {"certificatePolicies", kPoliciesBit},
                                             {"basicConstraints", kBasic},
                                             {"nsCertType", kNetscape},
                                             {"hashedRootKey", kHashedRoot},
                                             {"setCertType", kSetType}};

// ---- Decoding through Crypt_Decode_Cert --------------------------------------

struct Decoded {
    uint32_t version = 0;
    std::array<uint8_t, 128> serial{};
    uint32_t serialLength = 0;
    uint32_t algorithm = 0;
    std::array<uint8_t, 1024> parameters{};
    uint32_t parametersLength = 0;
    char issuer[kNameFields][kNameRoom];
    char notBefore[64], notAfter[64];
    char subject[kNameFields][kNameRoom];
    std::array<uint8_t, 1024> publicKey{};
    uint32_t publicKeyLength = 0;
    uint8_t issuerUid[128], subjectUid[128];
    uint32_t issuerUidLength = 0, subjectUidLength = 0;
    std::array<uint8_t, PKINOVA_CERT_SIGNATURE_SIZE> signature{};
    uint32_t signatureLength = 0;
    uint32_t extensions = 0, critical = 0;
    char aki[kNameFields][kNameRoom];
    std::array<uint8_t, 128> akiSerial{};
    uint32_t akiSerialLength = 0;
    uint8_t policyOid[kPolicies][32];
    uint32_t policyOidLength[kPolicies] = {};
    char policyCps[kPolicies][256];
    char pkupNotBefore[64], pkupNotAfter[64];
    uint32_t cA = 0;
    int32_t pathLength = -1;
    uint32_t keyUsage = 0, netscapeCertType = 0, setCertType = 0;
    std::array<uint8_t, 64> hashedRootKey{};
    uint32_t hashedRootKeyLength = 0;
    char reservedText[1];
    USER_PRIVATE_EXTENSIONS privateExtensions;
};

bool decode(const Bytes& der, Decoded& d) {
    auto& i = d.issuer;
    auto& s = d.subject;
    auto& a = d.aki;
    return Crypt_Decode_Cert(
               der.data(), static_cast<uint32_t>(der.size()), &d.version, d.serial.data(),
               &d.serialLength, &d.algorithm, d.parameters.data(), &d.parametersLength, i[0], i[1],
               i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13], i[14],
               i[15], d.notBefore, d.notAfter, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8],
               s[9], s[10], s[11], s[12], s[13], s[14], s[15], d.publicKey.data(),
               &d.publicKeyLength, d.issuerUid, &d.issuerUidLength, d.subjectUid,
               &d.subjectUidLength, d.signature.data(), &d.signatureLength, &d.extensions,
               &d.critical, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
               a[11], a[12], a[13], a[14], a[15], d.akiSerial.data(), &d.akiSerialLength,
               d.policyOid[0], &d.policyOidLength[0], d.policyCps[0], d.policyOid[1],
               &d.policyOidLength[1], d.policyCps[1], d.policyOid[2], &d.policyOidLength[2],
               d.policyCps[2], d.policyOid[3], &d.policyOidLength[3], d.policyCps[3],
               d.pkupNotBefore, d.pkupNotAfter, &d.cA, &d.pathLength, &d.keyUsage,
               &d.netscapeCertType, &d.setCertType, d.hashedRootKey.data(), &d.hashedRootKeyLength,
               nullptr, d.reservedText, &d.privateExtensions) == 0;
}

std::optional<Decoded*> read_certificate(const std::string& path, Decoded& d) {
    const auto der = read_der_or_pem(path);
    if (!der) return std::nullopt;
    if (!decode(*der, d)) {
        std::fprintf(stderr, "pkinova: %s is not a certificate the library reads\n", path.c_str());
        library_failure("Crypt_Decode_Cert");
        return std::nullopt;
    }
    return &d;
}

// ---- Printing in openssl's layout ---------------------------------------------

std::string algorithm_name(uint32_t code) {
    switch (code) {
        case 1:
            return "md2WithRSAEncryption";
        case 2:
            return "md5WithRSAEncryption";
        case 3:
            return "sha1WithRSAEncryption";
        case 4:
            return "rsaEncryption";
        default:
            return std::string("unknown (").append(std::to_string(code)).append(")");
    }
}

template <std::size_t N>
std::string bit_names(uint32_t bits, const std::string_view (&names)[N]) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (bits & (1u << i)) text.append(text.empty() ? "" : ", ").append(names[i]);
    }
    return text;
}

void print_serial(const Decoded& d) {
    const std::span<const uint8_t> serial(d.serial.data(), d.serialLength);
    if (serial.size() <= 8 && !(serial.size() == 8 && (serial[0] & 0x80))) {
        unsigned long long value = 0;
        for (const uint8_t octet : serial) value = value << 8 | octet;
        std::printf("        Serial Number: %llu (0x%llx)\n", value, value);
        return;
    }
    std::printf("        Serial Number:\n");
    print_hex_block(serial, 12, static_cast<int>(serial.size()));
}

void print_public_key(const Decoded& d) {
    std::printf(
        "        Subject Public Key Info:\n            Public Key Algorithm: rsaEncryption\n");
    uint32_t bits = 0;
    std::array<uint8_t, 128> modulus{}, exponent{};
    if (Crypt_Decode_Pubkey_Info(d.publicKey.data(), d.publicKeyLength, &bits, modulus.data(),
                                 exponent.data()) != 0) {
        std::printf("                Unable to load Public Key\n");
        return;
    }
    std::printf("                Public-Key: (%u bit)\n                Modulus:\n", bits);
    const std::size_t bytes = (bits + 7) / 8;
    Bytes m(modulus.end() - static_cast<long>(bytes), modulus.end());
    if (!m.empty() && (m[0] & 0x80)) m.insert(m.begin(), 0);
    print_hex_block(m, 20, 15);
    unsigned long long e = 0;
    for (const uint8_t octet : exponent) e = e << 8 | octet;
    std::printf("                Exponent: %llu (0x%llx)\n", e, e);
}

void extension_header(const char* name, const Decoded& d, uint32_t bit) {
    std::printf("            %s: %s\n", name, (d.critical & bit) ? "critical" : "");
}

void print_extensions(const Decoded& d) {
    if (d.extensions == 0 && d.privateExtensions.count == 0) return;
    std::printf("        X509v3 extensions:\n");
    if (d.extensions & kPkup) {
        extension_header("X509v3 Private Key Usage Period", d, kPkup);
        std::string line;
        if (d.pkupNotBefore[0]) line.append("Not Before: ").append(printed_time(d.pkupNotBefore));
        if (d.pkupNotAfter[0])
            line.append(line.empty() ? "" : ", ")
                .append("Not After: ")
                .append(printed_time(d.pkupNotAfter));
        std::printf("                %s\n", line.c_str());
    }
    if (d.extensions & kPoliciesBit) {
        extension_header("X509v3 Certificate Policies", d, kPoliciesBit);
        for (std::size_t i = 0; i < kPolicies && d.policyOidLength[i] != 0; ++i) {
            std::printf("                Policy: %s\n",
                        dotted_oid({d.policyOid[i], d.policyOidLength[i]}).c_str());
            if (d.policyCps[i][0]) std::printf("                  CPS: %s\n", d.policyCps[i]);
        }
    }
    if (d.extensions & kKeyUsage) {
        extension_header("X509v3 Key Usage", d, kKeyUsage);
        std::printf("                %s\n", bit_names(d.keyUsage, kKeyUsageText).c_str());
    }
    if (d.extensions & kBasic) {
        extension_header("X509v3 Basic Constraints", d, kBasic);
        std::printf("                CA:%s", d.cA ? "TRUE" : "FALSE");
        if (d.pathLength >= 0) std::printf(", pathlen:%d", d.pathLength);
        std::printf("\n");
    }
    if (d.extensions & kNetscape) {
        extension_header("Netscape Cert Type", d, kNetscape);
        std::printf("                %s\n", bit_names(d.netscapeCertType, kNetscapeText).c_str());
    }
    if (d.extensions & kSetType) {
        extension_header("setCext-certType", d, kSetType);
        std::printf("                %s\n", bit_names(d.setCertType, kSetTypeNames).c_str());
    }
    if (d.extensions & kHashedRoot) {
        extension_header("setCext-hashedRoot", d, kHashedRoot);
        print_hex_block({d.hashedRootKey.data(), d.hashedRootKeyLength}, 16, 20);
    }
    if (d.extensions & kAki) {
        extension_header("X509v3 Authority Key Identifier", d, kAki);
        if (d.aki[0][0] || printed_name(d.aki, true).size())
            std::printf("                DirName:%s\n", printed_name(d.aki, true).c_str());
        if (d.akiSerialLength != 0) {
            std::printf("                serial:");
            for (uint32_t i = 0; i < d.akiSerialLength; ++i)
                std::printf("%02X%s", d.akiSerial[i], i + 1 < d.akiSerialLength ? ":" : "\n");
        }
    }
    const USER_PRIVATE_EXTENSIONS& p = d.privateExtensions;
    for (uint32_t i = 0; i < p.count && i < PKINOVA_PRIVATE_EXTENSIONS; ++i) {
        std::printf("            %s: %s\n", dotted_oid({p.oid[i], p.oidLength[i]}).c_str(),
                    p.critical[i] ? "critical" : "");
        print_hex_block({p.value[i], p.valueLength[i]}, 16, 18);
    }
}

// ---- Issuing -------------------------------------------------------------------

const Command& command_named(std::string_view name);

// "/C=CN/O=Quorvane/CN=Alice" as openssl writes it; "\/" is a slash inside
// a value.
std::optional<NameTexts> parse_name(const std::string& text, std::string& problem) {
    NameTexts name;
    if (text.empty() || text[0] != '/') {
        problem = "a name looks like /C=CN/O=.../CN=...";
        return std::nullopt;
    }
    std::string part;
    auto take = [&]() {
        if (part.empty()) return true;
        const std::size_t eq = part.find('=');
        const std::string key = part.substr(0, eq);
        for (std::size_t f = 0; f < kNameFields; ++f) {
            if (eq != std::string::npos &&
                (kNameKeys[f].shortName == key || kNameKeys[f].longName == key)) {
                name[f] = part.substr(eq + 1);
                part.clear();
                return true;
            }
        }
        problem = "unknown name attribute '" + key + "'";
        return false;
    };
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            part += text[++i];
        } else if (text[i] == '/') {
            if (!take()) return std::nullopt;
        } else {
            part += text[i];
        }
    }
    if (!take()) return std::nullopt;
    return name;
}

std::optional<Bytes> parse_hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c == ':') continue;
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) out.insert(out.begin(), 0), out[1] = static_cast<uint8_t>(high);
    return out;
}

// Dotted text to the OID's content octets.
std::optional<Bytes> oid_content(const std::string& dotted) {
    std::vector<unsigned long long> arcs;
    std::size_t at = 0;
    while (at <= dotted.size()) {
        const std::size_t dot = dotted.find('.', at);
        const std::string arc = dotted.substr(at, dot == std::string::npos ? dot : dot - at);
        if (arc.empty() || arc.find_first_not_of("0123456789") != std::string::npos ||
            arc.size() > 18) {
            return std::nullopt;
        }
        arcs.push_back(std::stoull(arc));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return std::nullopt;
    Bytes out;
    auto put = [&](unsigned long long value) {
        uint8_t chunk[10];
        int n = 0;
        do {
            chunk[n++] = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value);
        while (n--) out.push_back(static_cast<uint8_t>(chunk[n] | (n ? 0x80 : 0)));
    };
    put(arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return out;
}

template <std::size_t N>
std::optional<uint32_t> parse_bits(const std::string& list, const std::string_view (&names)[N],
                                   std::string& problem) {
    uint32_t bits = 0;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? comma : comma - at);
        item.erase(0, item.find_first_not_of(' '));
        bool known = false;
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == item) {
                bits |= 1u << i;
                known = true;
            }
        }
        if (!known) {
            problem = "unknown name '" + item + "'";
            return std::nullopt;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return bits;
}

struct Issue {
    uint16_t algorithm = 3;
    Bytes serial;
    NameTexts issuer, subject, aki;
    std::string notBefore, notAfter;
    Bytes publicKey;
    uint32_t extensions = 0, critical = 0;
    Bytes akiSerial;
    std::array<Bytes, kPolicies> policyOid;
    std::array<std::string, kPolicies> policyCps;
    std::string pkupNotBefore, pkupNotAfter;
    uint8_t cA = 0;
    int32_t pathLength = -1;
    uint32_t keyUsage = 0, netscapeCertType = 0, setCertType = 0;
    Bytes hashedRootKey;
    std::string keyFile;
};

uint32_t encode(const Issue& a, uint8_t* out, uint32_t* outLength) {
    static const uint8_t kNull[] = {0x05, 0x00};
    const auto& i = a.issuer;
    const auto& s = a.subject;
    const auto& k = a.aki;
    auto length = [](const Bytes& oid) { return static_cast<int32_t>(oid.size()); };
    return Crypt_Encode_Cert(
        2, a.serial.data(), static_cast<uint16_t>(a.serial.size()), a.algorithm, kNull, 2,
        i[0].c_str(), i[1].c_str(), i[2].c_str(), i[3].c_str(), i[4].c_str(), i[5].c_str(),
        i[6].c_str(), i[7].c_str(), i[8].c_str(), i[9].c_str(), i[10].c_str(), i[11].c_str(),
        i[12].c_str(), i[13].c_str(), i[14].c_str(), i[15].c_str(), a.notBefore.c_str(),
        a.notAfter.c_str(), s[0].c_str(), s[1].c_str(), s[2].c_str(), s[3].c_str(), s[4].c_str(),
        s[5].c_str(), s[6].c_str(), s[7].c_str(), s[8].c_str(), s[9].c_str(), s[10].c_str(),
        s[11].c_str(), s[12].c_str(), s[13].c_str(), s[14].c_str(), s[15].c_str(),
        a.publicKey.data(), static_cast<uint32_t>(a.publicKey.size()), nullptr, nullptr, nullptr,
        nullptr, a.extensions, a.critical, k[0].c_str(), k[1].c_str(), k[2].c_str(), k[3].c_str(),
        k[4].c_str(), k[5].c_str(), k[6].c_str(), k[7].c_str(), k[8].c_str(), k[9].c_str(),
        k[10].c_str(), k[11].c_str(), k[12].c_str(), k[13].c_str(), k[14].c_str(), k[15].c_str(),
        a.akiSerial.data(), static_cast<uint32_t>(a.akiSerial.size()), a.policyOid[0].data(),
        length(a.policyOid[0]), a.policyCps[0].c_str(), a.policyOid[1].data(),
        length(a.policyOid[1]), a.policyCps[1].c_str(), a.policyOid[2].data(),
        length(a.policyOid[2]), a.policyCps[2].c_str(), a.policyOid[3].data(),
        length(a.policyOid[3]), a.policyCps[3].c_str(), a.pkupNotBefore.c_str(),
        a.pkupNotAfter.c_str(), a.cA, a.pathLength, a.keyUsage, a.netscapeCertType, a.setCertType,
        a.hashedRootKey.data(), static_cast<uint32_t>(a.hashedRootKey.size()), nullptr, nullptr,
        nullptr, a.keyFile.c_str(), "", out, outLength);
}

// Fills the extension part of `a` from the options; a problem is a usage error.
bool extension_options(const Arguments& args, Issue& a, std::string& problem) {
    if (const auto list = args.option("--key-usage")) {
        const auto bits = parse_bits(*list, kKeyUsageNames, problem);
        if (!bits) return false;
        a.keyUsage = *bits;
        a.extensions |= kKeyUsage;
    }
    if (const auto list = args.option("--ns-cert-type")) {
        const auto bits = parse_bits(*list, kNetscapeNames, problem);
        if (!bits) return false;
        a.netscapeCertType = *bits;
        a.extensions |= kNetscape;
    }
    if (const auto list = args.option("--set-cert-type")) {
        const auto bits = parse_bits(*list, kSetTypeNames, problem);
        if (!bits) return false;
        a.setCertType = *bits;
        a.extensions |= kSetType;
    }
    if (const auto basic = args.option("--basic-constraints")) {
        // CA:TRUE[,pathlen:N] or CA:FALSE, as in openssl's configuration.
        if (basic->rfind("CA:TRUE", 0) == 0) {
            a.cA = 1;
        } else if (*basic != "CA:FALSE") {
            problem = "--basic-constraints takes CA:TRUE[,pathlen:N] or CA:FALSE";
            return false;
        }
        const std::size_t at = basic->find(",pathlen:");
        if (at != std::string::npos) {
            const std::string n = basic->substr(at + 9);
            if (n.empty() || n.size() > 3 ||
                n.find_first_not_of("0123456789") != std::string::npos) {
                problem = "pathlen takes a number from 0 to 255";
                return false;
            }
            a.pathLength = std::stoi(n);
        }
        a.extensions |= kBasic;
    }
    const auto policies = args.options("--policy");
    if (policies.size() > kPolicies) {
        problem = "at most four --policy options";
        return false;
    }
    for (std::size_t i = 0; i < policies.size(); ++i) {
        const std::size_t eq = policies[i].find('=');
        const auto oid = oid_content(policies[i].substr(0, eq));
        if (!oid) {
            problem = "--policy takes OID[=CPS], e.g. 1.2.3.4=http://example.cn/cps";
            return false;
        }
        a.policyOid[i] = *oid;
        if (eq != std::string::npos) a.policyCps[i] = policies[i].substr(eq + 1);
        a.extensions |= kPoliciesBit;
    }
    for (const auto& [option, text] : {std::pair{"--pkup-not-before", &a.pkupNotBefore},
                                       std::pair{"--pkup-not-after", &a.pkupNotAfter}}) {
        if (const auto value = args.option(option)) {
            if (!is_time_digits(*value)) {
                problem = std::string(option) + " takes YYYYMMDDHHMMSS";
                return false;
            }
            *text = *value;
            a.extensions |= kPkup;
        }
    }
    if (const auto digest = args.option("--hashed-root-key")) {
        const auto bytes = parse_hex(*digest);
        if (!bytes || bytes->size() != 20) {
            problem = "--hashed-root-key takes 20 octets in hex";
            return false;
        }
        a.hashedRootKey = *bytes;
        a.extensions |= kHashedRoot;
    }
    if (const auto list = args.option("--critical")) {
        std::string_view names[std::size(kExtensionNames)];
        for (std::size_t i = 0; i < std::size(kExtensionNames); ++i)
            names[i] = kExtensionNames[i].name;
        std::size_t at = 0;
        while (at <= list->size()) {
            const std::size_t comma = list->find(',', at);
            const std::string item =
                list->substr(at, comma == std::string::npos ? comma : comma - at);
            bool known = false;
            for (const auto& extension : kExtensionNames) {
                if (extension.name == item) {
                    a.critical |= extension.bit;
                    known = true;
                }
            }
            if (!known) {
                problem = "--critical: unknown extension '" + item + "'";
                return false;
            }
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    return true;
}

std::optional<Bytes> serial_option(const Arguments& args, std::string& problem) {
    const auto text = args.option("--serial");
    if (!text) {
        // Eight random octets, positive.
        Bytes serial(8);
        if (Crypt_Gen_RandomBytes(serial.data(), 8) != 0) {
            problem = "no random serial";
            return std::nullopt;
        }
        serial[0] = static_cast<uint8_t>((serial[0] & 0x7F) | 0x01);
        return serial;
    }
    if (text->rfind("0x", 0) == 0) {
        const auto bytes = parse_hex(text->substr(2));
        if (bytes && !bytes->empty() && bytes->size() <= 128) return bytes;
    } else if (!text->empty() && text->size() <= 128 &&
               text->find_first_not_of("0123456789") == std::string::npos) {
        Bytes serial(64);
        uint32_t length = 0;
        if (Crypt_Char2Int(text->c_str(), serial.data(), &length) == 0) {
            serial.resize(length);
            return serial;
        }
    }
    problem = "--serial takes a decimal number or 0x and hex digits";
    return std::nullopt;
}

int run_cert(const Arguments& args) {
    const Command& command = command_named("cert");
    Issue a;
    std::string problem;
    const std::string alg = args.option("--alg").value_or("sha1");
    if (alg == "md2")
        a.algorithm = 1;
    else if (alg == "md5")
        a.algorithm = 2;
    else if (alg != "sha1")
        return usage_error(command, "unknown digest '" + alg + "' (md2, md5 or sha1)");

    // PUBKEY may also be a PKCS #10 request: its key is certified, under its
    // subject unless --subject gives one.
    const auto key = read_der_or_pem(args.operands()[0]);
    if (!key) return kExitFailure;
    const auto request = pkcs10_contents(*key);
    a.publicKey = request ? request->publicKey : *key;
    const auto subject = args.option("--subject");
    if (subject) {
        const auto subjectName = parse_name(*subject, problem);
        if (!subjectName) return usage_error(command, problem);
        a.subject = *subjectName;
    } else if (request) {
        a.subject = request->subject;
    } else {
        return usage_error(command, "--subject is required unless PUBKEY is a request");
    }
    a.issuer = a.subject;
    if (const auto issuer = args.option("--issuer")) {
        const auto issuerName = parse_name(*issuer, problem);
        if (!issuerName) return usage_error(command, problem);
        a.issuer = *issuerName;
    }
    if (const auto issuerCert = args.option("--issuer-cert")) {
        // The issuer's name is the subject of its certificate.
        auto d = std::make_unique<Decoded>();
        if (!read_certificate(*issuerCert, *d)) return kExitFailure;
        for (std::size_t f = 0; f < kNameFields; ++f) a.issuer[f] = d->subject[f];
    }
    const auto serial = serial_option(args, problem);
    if (!serial) return usage_error(command, problem);
    a.serial = *serial;

    const auto notBefore = args.option("--not-before");
    const auto notAfter = args.option("--not-after");
    if (notBefore || notAfter) {
        if (!notBefore || !notAfter || !is_time_digits(*notBefore) || !is_time_digits(*notAfter))
            return usage_error(command, "--not-before and --not-after take YYYYMMDDHHMMSS, both");
        a.notBefore = *notBefore;
        a.notAfter = *notAfter;
    } else {
        const std::string days = args.option("--days").value_or("365");
        if (days.empty() || days.size() > 5 ||
            days.find_first_not_of("0123456789") != std::string::npos)
            return usage_error(command, "--days takes a number of days");
        const std::time_t now = std::time(nullptr);
        a.notBefore = utc_digits(now);
        a.notAfter = utc_digits(now + std::stol(days) * 86400L);
    }
    if (!extension_options(args, a, problem)) return usage_error(command, problem);

    a.keyFile = args.operands()[1];
    for (const std::string_view reserved : {"keypair.db1", "keypair.db2", "keypair.db3",
                                            "keypair.db4", "keypair.db5", "keypair.out"}) {
        if (a.keyFile == reserved)
            return usage_error(
                command,
                "'" + a.keyFile + "' is a reserved key name; give a path such as ./" + a.keyFile);
    }
    Bytes certificate(PKINOVA_CERT_SIZE);
    uint32_t length = 0;
    if (encode(a, certificate.data(), &length) != 0) return library_failure("Crypt_Encode_Cert");
    certificate.resize(length);
    const std::string& out = args.operands()[2];
    if (args.flag("--der")) return write_file(out, certificate) ? kExitOk : kExitFailure;
    std::string pem(certificate.size() / 3 * 4 + certificate.size() / 24 + 128, '\0');
    uint32_t pemLength = 0;
    if (DER2PEM_data_format(certificate.data(), length, pem.data(), &pemLength,
                            "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----") != 0) {
        return library_failure("DER2PEM_data_format");
    }
    return write_file(out, {reinterpret_cast<const uint8_t*>(pem.data()), pemLength})
               ? kExitOk
               : kExitFailure;
}

// ---- Verification and bundles -------------------------------------------------

int run_verify_cert(const Arguments& args) {
    const auto certificate = read_der_or_pem(args.operands()[0]);
    const auto root = read_der_or_pem(args.operands()[1]);
    if (!certificate || !root) return kExitFailure;
    auto cert = std::make_unique<Decoded>();
    auto rootCert = std::make_unique<Decoded>();
    if (!decode(*certificate, *cert)) return library_failure("Crypt_Decode_Cert");
    if (!decode(*root, *rootCert)) return library_failure("Crypt_Decode_Cert");

    const bool signature =
        Crypt_Ver_Cert_ByRootCert(certificate->data(), static_cast<uint32_t>(certificate->size()),
                                  root->data(), static_cast<uint32_t>(root->size())) == 0;
    std::printf("signature: %s\n", signature ? "ok, made with the root's key"
                                             : "FAILED, not made with the root's key");
    bool names = true;
    for (std::size_t f = 0; f < kNameFields; ++f) {
        names = names && std::strcmp(cert->issuer[f], rootCert->subject[f]) == 0;
    }
    std::string issuerLine = "ok, the root's subject";
    if (!names) {
        issuerLine = "FAILED, ";
        issuerLine.append(printed_name(cert->issuer, false))
            .append(" is not the root's subject ")
            .append(printed_name(rootCert->subject, false));
    }
    std::printf("issuer: %s\n", issuerLine.c_str());
    const std::string now = utc_digits(std::time(nullptr));
    const bool started = std::string(cert->notBefore) <= now;
    const bool ended = now > std::string(cert->notAfter);
    if (started && !ended) {
        std::printf("validity: ok, now is between %s and %s\n", cert->notBefore, cert->notAfter);
    } else {
        std::printf("validity: FAILED, %s (valid from %s to %s, UTC)\n",
                    ended ? "expired" : "not yet valid", cert->notBefore, cert->notAfter);
    }
    return signature && names && started && !ended ? kExitOk : kExitFailure;
}

int run_bundle(const Arguments& args) {
    const auto first = read_der_or_pem(args.operands()[0]);
    if (!first) return kExitFailure;
    std::optional<Bytes> second = Bytes{};
    if (args.operands().size() == 2) second = read_der_or_pem(args.operands()[1]);
    if (!second) return kExitFailure;
    Bytes set(2 * 2048 + 4);
    uint32_t setLength = 0;
    if (Crypt_Gen_Cert_Chain(first->data(), static_cast<uint32_t>(first->size()), second->data(),
                             static_cast<uint32_t>(second->size()), set.data(), &setLength) != 0) {
        return library_failure("Crypt_Gen_Cert_Chain");
    }
    set.resize(setLength);
    Bytes out = set;
    if (args.flag("--pkcs7")) {
        out.resize(setLength + 49);
        uint32_t length = 0;
        if (Crypt_Gen_Ie_Cert_Chain(set.data(), setLength, out.data(), &length) != 0)
            return library_failure("Crypt_Gen_Ie_Cert_Chain");
        out.resize(length);
    }
    if (const auto path = args.option("--out"))
        return write_file(*path, out) ? kExitOk : kExitFailure;
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

constexpr std::string_view kCertOptions[] = {"--alg",
                                             "--serial",
                                             "--days",
                                             "--not-before",
                                             "--not-after",
                                             "--subject",
                                             "--issuer",
                                             "--issuer-cert",
                                             "--key-usage",
                                             "--basic-constraints",
                                             "--policy",
                                             "--pkup-not-before",
                                             "--pkup-not-after",
                                             "--ns-cert-type",
                                             "--set-cert-type",
                                             "--hashed-root-key",
                                             "--critical"};
constexpr std::string_view kDerFlag[] = {"--der"};
constexpr std::string_view kOutOption[] = {"--out"};
constexpr std::string_view kPkcs7Flag[] = {"--pkcs7"};

constexpr Command kCommands[] = {
    {"cert",
     "[--subject /C=../O=../CN=..] [--issuer NAME | --issuer-cert CERT] [--serial N|0xHEX] "
     "[--days N | --not-before T --not-after T] [--alg md2|md5|sha1] [--key-usage LIST] "
     "[--basic-constraints CA:TRUE[,pathlen:N]|CA:FALSE] [--policy OID[=CPS]]... "
     "[--pkup-not-before T] [--pkup-not-after T] [--ns-cert-type LIST] [--set-cert-type LIST] "
     "[--hashed-root-key HEX] [--critical LIST] [--der] PUBKEY ISSUERKEY OUT",
     "issue a certificate for the public key or PKCS #10 request PUBKEY (DER or PEM), signed "
     "with the key file "
     "ISSUERKEY; PEM unless --der",
     kCertOptions, kDerFlag, 3, 3, run_cert},
    {"verify-cert",
     "CERT ROOT",
     "check CERT's signature with ROOT's key, its issuer against ROOT's subject, and its dates",
     {},
     {},
     2,
     2,
     run_verify_cert},
    {"bundle", "[--pkcs7] [--out FILE] CERT [CERT]",
     "DER SET of one or two certificates in the order given (--pkcs7: certificates-only PKCS #7)",
     kOutOption, kPkcs7Flag, 1, 2, run_bundle},
};

const Command& command_named(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return command;
    }
    return kCommands[0];
}

}  // namespace

std::span<const Command> cert_commands() { return kCommands; }

int show_cert(const std::string& path) {
    auto owned = std::make_unique<Decoded>();
    Decoded& d = *owned;
    if (!read_certificate(path, d)) return kExitFailure;
    std::printf("Certificate:\n    Data:\n        Version: %u (0x%x)\n", d.version + 1, d.version);
    print_serial(d);
    std::printf("        Signature Algorithm: %s\n", algorithm_name(d.algorithm).c_str());
    std::printf("        Issuer: %s\n", printed_name(d.issuer, false).c_str());
    std::printf("        Validity\n            Not Before: %s\n            Not After : %s\n",
                printed_time(d.notBefore).c_str(), printed_time(d.notAfter).c_str());
    std::printf("        Subject: %s\n", printed_name(d.subject, false).c_str());
    print_public_key(d);
    print_extensions(d);
    std::printf("    Signature Algorithm: %s\n    Signature Value:\n",
                algorithm_name(d.algorithm).c_str());
    print_hex_block({d.signature.data(), d.signatureLength}, 8, 18);
    return kExitOk;
}

}  // namespace cli
