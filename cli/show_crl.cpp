// `pkinova show crl`: a revocation list laid out like `openssl crl -text`.
#include <cstdio>
#include <string>

#include "certificate.h"
#include "crl_reasons.h"

namespace cli {

int show_crl(const std::string& path) {
    const auto der = read_der_or_pem(path, "revocation list");
    if (!der) return kExitFailure;
    std::uint32_t handle = 0, version = 0, algorithm = 0, parametersLength = 0;
    std::uint8_t parameters[1024];
    char issuer[kNameFields][kNameRoom];
    char thisUpdate[15], nextUpdate[15];
    if (Crypt_Decode_Crl_Init(&handle, der->data(), static_cast<std::int32_t>(der->size()),
                              &version, &algorithm, parameters, &parametersLength, issuer[0],
                              issuer[1], issuer[2], issuer[3], issuer[4], issuer[5], issuer[6],
                              issuer[7], issuer[8], issuer[9], issuer[10], issuer[11], issuer[12],
                              issuer[13], issuer[14], issuer[15], thisUpdate, nextUpdate) != 0)
        return library_failure(path + " is not a revocation list the library can read",
                               "Crypt_Decode_Crl_Init");

    // Entries come before the list extensions in the staged reading; they are
    // gathered first and printed after them, where openssl puts them.
    std::string revoked;
    std::uint8_t serial[128];
    std::uint32_t serialLength = 0, selector = 0, critical = 0, reason = 0;
    char date[15], invalidity[64];
    while (Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &selector, &critical,
                                   &reason, invalidity) == 0) {
        const std::span<const std::uint8_t> number(serial, serialLength);
        // openssl's hexadecimal, and the decimal the other commands print.
        const std::string both = serial_text(number);
        revoked += "    Serial Number: " + hex_upper(number, nullptr) + " (" +
                   both.substr(0, both.find(' ')) + ")\n";
        revoked += "        Revocation Date: " + printed_time(date) + "\n";
        if (selector == 0) continue;
        revoked += "        CRL entry extensions:\n";
        if (selector & PKINOVA_CRL_REASON) {
            revoked += std::string("            X509v3 CRL Reason Code: ") +
                       ((critical & PKINOVA_CRL_REASON) ? "critical" : "") + "\n";
            std::string names;
            for (const Reason& r : kReasons) {
                if (reason & r.bit) names.append(names.empty() ? "" : ", ").append(r.printed);
            }
            revoked += "                " + (names.empty() ? std::string("(none)") : names) + "\n";
        }
        if (selector & PKINOVA_CRL_INVALIDITY_DATE) {
            revoked += std::string("            Invalidity Date: ") +
                       ((critical & PKINOVA_CRL_INVALIDITY_DATE) ? "critical" : "") + "\n";
            revoked += "                " + printed_time(invalidity) + "\n";
        }
    }

    char authority[kNameFields][kNameRoom];
    std::uint8_t authoritySerial[128], number[128];
    std::uint32_t authoritySerialLength = 0, numberLength = 0;
    if (Crypt_Decode_Crl_Final(
            handle, &selector, &critical, authority[0], authority[1], authority[2], authority[3],
            authority[4], authority[5], authority[6], authority[7], authority[8], authority[9],
            authority[10], authority[11], authority[12], authority[13], authority[14],
            authority[15], authoritySerial, &authoritySerialLength, number, &numberLength) != 0)
        return library_failure(path + " is not a revocation list the library can read",
                               "Crypt_Decode_Crl_Final");

    std::printf("Certificate Revocation List (CRL):\n");
    std::printf("        Version %u (0x%x)\n", version + 1, version);
    std::printf("        Signature Algorithm: %s\n",
                std::string(algorithm_name(algorithm)).c_str());
    // TBSCertList: version, signature, issuer, ...
    const auto issuerName = body_element(*der, 1);
    const auto issuerText = issuerName ? name_text(*issuerName) : std::nullopt;
    std::printf("        Issuer: %s\n", issuerText ? oneline_name(*issuerText).c_str()
                                                   : printed_name(issuer, false).c_str());
    std::printf("        Last Update: %s\n", printed_time(thisUpdate).c_str());
    std::printf("        Next Update: %s\n",
                nextUpdate[0] ? printed_time(nextUpdate).c_str() : "NONE");
    if (selector != 0) {
        std::printf("        CRL extensions:\n");
        if (selector & PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER) {
            std::printf("            X509v3 Authority Key Identifier: %s\n",
                        (critical & PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER) ? "critical" : "");
            std::printf("                DirName:%s\n", printed_name(authority, true).c_str());
            std::printf("                serial:%s\n",
                        hex_upper({authoritySerial, authoritySerialLength}, ":").c_str());
        }
        if (selector & PKINOVA_CRL_NUMBER) {
            char decimal[320] = "";
            Crypt_Int2Char(number, static_cast<std::int32_t>(numberLength), decimal);
            std::printf("            X509v3 CRL Number: %s\n                %s\n",
                        (critical & PKINOVA_CRL_NUMBER) ? "critical" : "",
                        decimal[0] ? decimal : "0");
        }
    }
    std::printf("%s", revoked.empty() ? "No Revoked Certificates.\n"
                                      : ("Revoked Certificates:\n" + revoked).c_str());
    return kExitOk;
}

}  // namespace cli
