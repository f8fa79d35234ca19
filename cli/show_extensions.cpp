// The extensions of `pkinova show cert`: every one, in certificate order, as
// the library hands them out (Crypt_Get_Extension_FromCert). Those the
// library decodes into its record are printed from the record, some others
// are read by the tool from their value, and any other is named by openssl's
// long name (or its dotted identifier) with its value in hex.
#include <cstdio>
#include <string>
#include <vector>

#include "certificate.h"

namespace cli {

namespace {

using Span = std::span<const std::uint8_t>;

struct Extension {
    std::string oid;
    bool critical;
    Bytes value;
};

std::vector<Extension> extensions_of(Span der) {
    std::vector<Extension> out;
    // Neither the dotted identifier (at most four characters per octet)
    // nor the value can be longer than the certificate.
    std::string oid(4 * der.size() + 1, '\0');
    Bytes value(der.size());
    for (std::uint32_t index = 0;; ++index) {
        std::uint32_t critical = 0, valueLength = 0;
        if (Crypt_Get_Extension_FromCert(
                der.data(), static_cast<std::uint32_t>(der.size()), index, oid.data(),
                static_cast<std::uint32_t>(oid.size()), &critical, value.data(),
                static_cast<std::uint32_t>(value.size()), &valueLength) != 0)
            return out;
        out.push_back(
            {oid.c_str(), critical != 0, Bytes(value.begin(), value.begin() + valueLength)});
    }
}

// The key identifier inside an authorityKeyIdentifier: [0] of its SEQUENCE.
std::optional<Bytes> authority_key_id(Span value) {
    const auto outer = element_at(value, 0);
    if (!outer || outer->tag != 0x30) return std::nullopt;
    const auto inner = element_at(value, outer->content);
    if (!inner || inner->tag != 0x80 || inner->end > outer->end) return std::nullopt;
    return Bytes(value.begin() + static_cast<long>(inner->content),
                 value.begin() + static_cast<long>(inner->end));
}

// ---- From the library's record ------------------------------------------------

void print_authority_key_id(const Certificate& d, Span value) {
    if (const auto id = authority_key_id(value))
        std::printf("                %s\n", hex_upper(*id, ":").c_str());
    if (d.aki[0][0] || printed_name(d.aki, true).size())
        std::printf("                DirName:%s\n", printed_name(d.aki, true).c_str());
    if (d.akiSerialLength != 0)
        std::printf("                serial:%s\n",
                    hex_upper({d.akiSerial.data(), d.akiSerialLength}, ":").c_str());
}

void print_usage_period(const Certificate& d, Span) {
    std::string line;
    if (d.pkupNotBefore[0]) line.append("Not Before: ").append(printed_time(d.pkupNotBefore));
    if (d.pkupNotAfter[0])
        line.append(line.empty() ? "" : ", ")
            .append("Not After: ")
            .append(printed_time(d.pkupNotAfter));
    std::printf("                %s\n", line.c_str());
}

void print_policies(const Certificate& d, Span) {
    for (std::size_t i = 0; i < kPolicies && d.policyOidLength[i] != 0; ++i) {
        std::printf("                Policy: %s\n",
                    dotted_oid({d.policyOid[i], d.policyOidLength[i]}).c_str());
        if (d.policyCps[i][0]) std::printf("                  CPS: %s\n", d.policyCps[i]);
    }
}

void print_key_usage(const Certificate& d, Span) {
    std::printf("                %s\n", bit_names(d.keyUsage, kKeyUsageText).c_str());
}

void print_basic_constraints(const Certificate& d, Span) {
    std::printf("                CA:%s", d.cA ? "TRUE" : "FALSE");
    if (d.pathLength >= 0) std::printf(", pathlen:%d", d.pathLength);
    std::printf("\n");
}

void print_netscape_type(const Certificate& d, Span) {
    std::printf("                %s\n", bit_names(d.netscapeCertType, kNetscapeText).c_str());
}

void print_set_type(const Certificate& d, Span) {
    std::printf("                %s\n", bit_names(d.setCertType, kSetTypeNames).c_str());
}

void print_hashed_root(const Certificate& d, Span) {
    print_hex_block({d.hashedRootKey.data(), d.hashedRootKeyLength}, 16, 20);
}

// ---- The table ------------------------------------------------------------------

struct KnownExtension {
    std::string_view oid;
    std::string_view name;  // openssl's long name
    // Printed from the record when the library decoded it (its bit is set)
    // and this is the first of its kind, which is the one the record holds.
    std::uint32_t bit = 0;
    void (*fromRecord)(const Certificate&, Span) = nullptr;
    // Otherwise read from the value, when the tool can.
    std::optional<std::string> (*lines)(Span) = nullptr;
};

constexpr KnownExtension kKnown[] = {
    {"2.5.29.35", "X509v3 Authority Key Identifier", kAki, print_authority_key_id},
    {"2.5.29.14", "X509v3 Subject Key Identifier", 0, nullptr, subject_key_identifier_lines},
    {"2.5.29.16", "X509v3 Private Key Usage Period", kPkup, print_usage_period},
    {"2.5.29.32", "X509v3 Certificate Policies", kPoliciesBit, print_policies},
    {"2.5.29.15", "X509v3 Key Usage", kKeyUsage, print_key_usage},
    {"2.5.29.19", "X509v3 Basic Constraints", kBasic, print_basic_constraints},
    {"2.16.840.1.113730.1.1", "Netscape Cert Type", kNetscape, print_netscape_type},
    {"2.23.42.7.1", "setCext-certType", kSetType, print_set_type},
    {"2.23.42.7.0", "setCext-hashedRoot", kHashedRoot, print_hashed_root},
    {"2.5.29.17", "X509v3 Subject Alternative Name", 0, nullptr, general_names_lines},
    {"2.5.29.18", "X509v3 Issuer Alternative Name", 0, nullptr, general_names_lines},
    {"2.5.29.37", "X509v3 Extended Key Usage", 0, nullptr, extended_key_usage_lines},
    {"2.5.29.31", "X509v3 CRL Distribution Points", 0, nullptr, crl_distribution_points_lines},
    {"2.5.29.46", "X509v3 Freshest CRL", 0, nullptr, crl_distribution_points_lines},
    {"1.3.6.1.5.5.7.1.1", "Authority Information Access", 0, nullptr, information_access_lines},
    {"1.3.6.1.5.5.7.1.11", "Subject Information Access", 0, nullptr, information_access_lines},
    {"2.5.29.9", "X509v3 Subject Directory Attributes"},
    {"2.5.29.30", "X509v3 Name Constraints"},
    {"2.5.29.33", "X509v3 Policy Mappings"},
    {"2.5.29.36", "X509v3 Policy Constraints"},
    {"2.5.29.54", "X509v3 Inhibit Any Policy"},
    {"2.5.29.56", "X509v3 No Revocation Available"},
    {"1.3.6.1.5.5.7.1.3", "qcStatements"},
    {"1.3.6.1.5.5.7.1.24", "TLS Feature"},
    {"1.3.6.1.5.5.7.48.1.5", "OCSP No Check"},
    {"1.3.6.1.4.1.11129.2.4.2", "CT Precertificate SCTs"},
    {"1.3.6.1.4.1.11129.2.4.3", "CT Precertificate Poison"},
    {"2.16.840.1.113730.1.13", "Netscape Comment"},
};

const KnownExtension* known(const std::string& oid) {
    for (const KnownExtension& row : kKnown)
        if (row.oid == oid) return &row;
    return nullptr;
}

}  // namespace

void print_extensions(const Certificate& d, Span der) {
    const std::vector<Extension> extensions = extensions_of(der);
    if (extensions.empty()) return;
    std::printf("        X509v3 extensions:\n");
    std::uint32_t printedFromRecord = 0;
    for (const Extension& e : extensions) {
        const KnownExtension* row = known(e.oid);
        std::printf("            %s: %s\n", row ? std::string(row->name).c_str() : e.oid.c_str(),
                    e.critical ? "critical" : "");
        if (row && row->fromRecord && (d.extensions & row->bit) &&
            !(printedFromRecord & row->bit)) {
            printedFromRecord |= row->bit;
            row->fromRecord(d, e.value);
            continue;
        }
        const auto lines = row && row->lines ? row->lines(e.value) : std::nullopt;
        if (lines) {
            std::printf("%s", lines->c_str());
        } else {
            print_hex_block(e.value, 16, 18);
        }
    }
}

}  // namespace cli
