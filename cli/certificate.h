// The fields of a certificate as the library hands them out and takes them
// in: the extension bits, the names of their bit sets, and the decoded record.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cli.h"
#include "pkinova.h"

namespace cli {

constexpr std::size_t kNameFields = 16;
constexpr std::size_t kNameRoom = 256;
constexpr std::size_t kPolicies = 4;

// Extension bits of the library's interface.
constexpr std::uint32_t kAki = 0x001, kKeyUsage = 0x002, kPkup = 0x004, kPoliciesBit = 0x008,
                        kBasic = 0x010, kNetscape = 0x040, kHashedRoot = 0x080, kSetType = 0x100,
                        kSubjectKeyId = 0x200, kAuthorityKeyId = 0x400;
// Not an extension: names that PrintableString cannot carry go in UTF8String.
inline constexpr uint32_t kUtf8Names = 0x1000;

// keyUsage bits the chain checks ask for.
constexpr int kKeyCertSignBit = 5, kCrlSignBit = 6;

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
    std::uint32_t bit;
};
constexpr ExtensionName kExtensionNames[] = {{"keyUsage", kKeyUsage},
                                             {"privateKeyUsagePeriod", kPkup},
                                             {"certificatePolicies", kPoliciesBit},
                                             {"basicConstraints", kBasic},
                                             {"nsCertType", kNetscape},
                                             {"hashedRootKey", kHashedRoot},
                                             {"setCertType", kSetType}};

// What Crypt_Decode_Cert writes.
struct Certificate {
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

// `pkinova show cert`: every extension of the certificate in its order, as
// `openssl x509 -text` prints them.
void print_extensions(const Certificate& d, std::span<const std::uint8_t> der);

// The lines of an extension value the tool reads itself, indented as
// openssl's -text does; nothing when the value does not parse.
std::optional<std::string> subject_key_identifier_lines(std::span<const std::uint8_t> value);
std::optional<std::string> general_names_lines(std::span<const std::uint8_t> value);
std::optional<std::string> extended_key_usage_lines(std::span<const std::uint8_t> value);
std::optional<std::string> crl_distribution_points_lines(std::span<const std::uint8_t> value);
std::optional<std::string> information_access_lines(std::span<const std::uint8_t> value);

// The name of a signature algorithm code as openssl prints it.
std::string_view algorithm_name(std::uint32_t code);

}  // namespace cli
