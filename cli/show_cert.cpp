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

void print_extensions(const Certificate& d) {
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
    print_extensions(d);
    std::printf("    Signature Algorithm: %s\n    Signature Value:\n", algorithm.c_str());
    print_hex_block({d.signature.data(), d.signatureLength}, 8, 18);
    return kExitOk;
}

}  // namespace cli
