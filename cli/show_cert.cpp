// `pkinova show cert`: every field and extension of a certificate, laid out
// like `openssl x509 -text`.
#include <cstdio>
#include <string>

#include "certificate.h"

namespace cli {

namespace {

// Decimal and hexadecimal, as openssl prints a short serial: the forms the
// serial rule of every command accepts.
void print_serial(const Certificate& d) {
    std::printf("        Serial Number: %s\n", serial_text(serial_of(d)).c_str());
}

void extension_header(const char* name, const Certificate& d, uint32_t bit) {
    std::printf("            %s: %s\n", name, (d.critical & bit) ? "critical" : "");
}

// The key identifier inside a subjectKeyIdentifier (an OCTET STRING) or an
// authorityKeyIdentifier ([0] of its SEQUENCE), when there is one.
std::optional<Bytes> key_identifier(const std::optional<RawExtension>& extension,
                                    std::uint8_t outerTag, std::uint8_t innerTag) {
    if (!extension) return std::nullopt;
    const Bytes& value = extension->value;
    const auto outer = element_at(value, 0);
    if (!outer || outer->tag != outerTag) return std::nullopt;
    if (outerTag == innerTag)
        return Bytes(value.begin() + static_cast<long>(outer->content),
                     value.begin() + static_cast<long>(outer->end));
    const auto inner = element_at(value, outer->content);
    if (!inner || inner->tag != innerTag || inner->end > outer->end) return std::nullopt;
    return Bytes(value.begin() + static_cast<long>(inner->content),
                 value.begin() + static_cast<long>(inner->end));
}

void print_extensions(const Certificate& d, std::span<const std::uint8_t> der) {
    // The library's record does not carry the key identifiers; they are read
    // from the DER.
    const auto subjectKeyId = find_extension(der, "2.5.29.14");
    const auto authorityKeyId = key_identifier(find_extension(der, "2.5.29.35"), 0x30, 0x80);
    if (d.extensions == 0 && d.privateExtensions.count == 0 && !subjectKeyId) return;
    std::printf("        X509v3 extensions:\n");
    // In the order the library writes them: the key identifiers first.
    if (d.extensions & kAki) {
        extension_header("X509v3 Authority Key Identifier", d, kAki);
        if (authorityKeyId)
            std::printf("                %s\n", hex_upper(*authorityKeyId, ":").c_str());
        if (d.aki[0][0] || printed_name(d.aki, true).size())
            std::printf("                DirName:%s\n", printed_name(d.aki, true).c_str());
        if (d.akiSerialLength != 0) {
            std::printf("                serial:");
            for (uint32_t i = 0; i < d.akiSerialLength; ++i)
                std::printf("%02X%s", d.akiSerial[i], i + 1 < d.akiSerialLength ? ":" : "\n");
        }
    }
    if (const auto id = key_identifier(subjectKeyId, 0x04, 0x04)) {
        std::printf("            X509v3 Subject Key Identifier: %s\n",
                    subjectKeyId->critical ? "critical" : "");
        std::printf("                %s\n", hex_upper(*id, ":").c_str());
    }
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
    const USER_PRIVATE_EXTENSIONS& p = d.privateExtensions;
    for (uint32_t i = 0; i < p.count && i < PKINOVA_PRIVATE_EXTENSIONS; ++i) {
        std::printf("            %s: %s\n", dotted_oid({p.oid[i], p.oidLength[i]}).c_str(),
                    p.critical[i] ? "critical" : "");
        print_hex_block({p.value[i], p.valueLength[i]}, 16, 18);
    }
}

}  // namespace

int show_cert(const std::string& path) {
    const auto certificate = read_certificate(path);
    if (!certificate) return kExitFailure;
    const Certificate& d = *certificate->fields;
    std::printf("Certificate:\n    Data:\n        Version: %u (0x%x)\n", d.version + 1, d.version);
    print_serial(d);
    const std::string algorithm(algorithm_name(d.algorithm));
    std::printf("        Signature Algorithm: %s\n", algorithm.c_str());
    std::printf("        Issuer: %s\n", printed_name(d.issuer, false).c_str());
    std::printf("        Validity\n            Not Before: %s\n            Not After : %s\n",
                printed_time(d.notBefore).c_str(), printed_time(d.notAfter).c_str());
    std::printf("        Subject: %s\n", printed_name(d.subject, false).c_str());
    std::printf(
        "        Subject Public Key Info:\n            Public Key Algorithm: rsaEncryption\n");
    print_rsa_key(public_key_of(d), 16);
    print_extensions(d, certificate->der);
    std::printf("    Signature Algorithm: %s\n    Signature Value:\n", algorithm.c_str());
    print_hex_block({d.signature.data(), d.signatureLength}, 8, 18);
    return kExitOk;
}

}  // namespace cli
