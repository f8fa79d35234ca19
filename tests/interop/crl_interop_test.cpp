// Revocation lists against the openssl command line: openssl prints and
// verifies the lists the library signs, and lists made by `openssl ca
// -gencrl` read back entry by entry as openssl prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "crl/staged_crl.h"
#include "openssl_workspace.h"
#include "support/key_pair.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// YYYYMMDDHHMMSS as openssl prints a time: "Jan  2 03:04:05 2024 GMT".
std::string openssl_time(const std::string& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %2d %s:%s:%s %s GMT",
                  kMonths[std::stoi(t.substr(4, 2)) - 1], std::stoi(t.substr(6, 2)),
                  t.substr(8, 2).c_str(), t.substr(10, 2).c_str(), t.substr(12, 2).c_str(),
                  t.substr(0, 4).c_str());
    return text;
}

// Serial bytes as openssl prints an entry's serial: upper-case hex digits.
std::string openssl_serial(const Bytes& serial) {
    std::string text = to_hex(serial);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The text of `openssl crl -text` cut into one block per revoked entry.
std::vector<std::string> entry_blocks(const std::string& text) {
    std::vector<std::string> blocks;
    const std::string marker = "Serial Number: ";
    size_t at = text.find(marker);
    while (at != std::string::npos) {
        const size_t next = text.find(marker, at + marker.size());
        blocks.push_back(
            text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return blocks;
}

class CrlInterop : public OpensslWorkspace {
protected:
    CrlInterop() : OpensslWorkspace("pkinova-crl-interop") {}

    // A key file of the library's own making and a CA certificate for it,
    // named like the lists' issuer, with serial 0A0B.
    void SetUp() override {
        KeyPair pair;
        ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair, path("ca.key")));
        ASSERT_EQ(openssl("rsa -inform DER -in ca.key -out ca.pem").status, 0);
        // PrintableString values, as the library reads names of no other string type.
        const std::string request =
            "[req]\ndistinguished_name = dn\nstring_mask = default\nprompt = no\nx509_extensions = "
            "v3\n"
            "[v3]\nsubjectKeyIdentifier = hash\nbasicConstraints = critical, CA:true\n"
            "[dn]\nC = CN\nO = Quorvane\nCN = Quorvane CA\n";
        write("req.cnf", Bytes(request.begin(), request.end()));
        const OpensslResult ca = openssl(
            "req -x509 -new -config req.cnf -key ca.pem -sha256 -days 3650 -set_serial 0x0A0B "
            "-out ca.crt");
        ASSERT_EQ(ca.status, 0) << ca.output;
    }

    static const CrlName& issuer() {
        static const CrlName name = crl_name("CN", "Quorvane", "Quorvane CA");
        return name;
    }

    Bytes sign(size_t entries, const CrlFinal& final) {
        Bytes der;
        EXPECT_EQ(crl_encode_final(final, path("ca.key"), entries, &der), 0u) << error_stack();
        return der;
    }
};

TEST_F(CrlInterop, OpensslPrintsAndVerifiesTheLibrarysList) {
    ASSERT_EQ(crl_encode_init(1, 3, kNullParameters, issuer(), "20240101000000", "20240201000000"),
              0u);
    const std::vector<CrlEntry> entries = {
        {hex("0A"), "20240102030405", 0x0C00, 0, 0x02, "20231224101112"},
        {hex("01 00 00 00 00 00 00 00 01"), "20240103000000", 0x0800, 0x0800, 0, "20231225000000"},
        {hex("7F"), "20240104000000", 0, 0, 0, ""},
    };
    for (const CrlEntry& e : entries) ASSERT_EQ(crl_encode_update(e), 0u);
    CrlFinal final;
    final.extensions = 0x1001;
    final.authorityIssuer = issuer();
    final.authoritySerial = hex("0A 0B");
    final.crlNumber = hex("01 23");
    write("list.der", sign(entries.size(), final));

    const OpensslResult text = openssl("crl -inform DER -in list.der -text -noout");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Last Update: Jan  1 00:00:00 2024 GMT"), std::string::npos);
    EXPECT_NE(text.output.find("Next Update: Feb  1 00:00:00 2024 GMT"), std::string::npos);
    EXPECT_NE(text.output.find("X509v3 CRL Number: \n                291"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("DirName:/C=CN/O=Quorvane/CN=Quorvane CA"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("serial:0A:0B"), std::string::npos) << text.output;
    const std::vector<std::string> blocks = entry_blocks(text.output);
    ASSERT_EQ(blocks.size(), entries.size()) << text.output;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CrlEntry& e = entries[i];
        EXPECT_NE(blocks[i].find("Serial Number: " + openssl_serial(e.serial)), std::string::npos)
            << blocks[i];
        EXPECT_NE(blocks[i].find("Revocation Date: " + openssl_time(e.revocationDate)),
                  std::string::npos)
            << blocks[i];
        if (e.extensions & 0x0800) {
            const std::string critical = (e.critical & 0x0800) ? "critical" : "";
            EXPECT_NE(blocks[i].find("Invalidity Date: " + critical), std::string::npos)
                << blocks[i];
            EXPECT_NE(blocks[i].find(openssl_time(e.invalidityDate)), std::string::npos)
                << blocks[i];
        }
    }

    // The reason is the BIT STRING of the mask: keyCompromise is 03 03 00 40 00.
    const OpensslResult parsed = openssl("asn1parse -inform DER -in list.der");
    ASSERT_EQ(parsed.status, 0) << parsed.output;
    EXPECT_NE(parsed.output.find(":X509v3 CRL Reason Code"), std::string::npos);
    EXPECT_NE(parsed.output.find("[HEX DUMP]:0303004000"), std::string::npos) << parsed.output;

    const OpensslResult verified = openssl("crl -inform DER -in list.der -CAfile ca.crt -noout");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("verify OK"), std::string::npos) << verified.output;
}

TEST_F(CrlInterop, ListsOfOpensslCaReadBackEntryByEntry) {
    const std::string config =
        "[ca]\ndefault_ca = d\n[d]\ndir = .\ndatabase = index.txt\nunique_subject = no\ncrlnumber "
        "= crlnumber\n"
        "certificate = ca.crt\nprivate_key = ca.pem\ndefault_md = sha1\ndefault_crl_days = 30\n"
        "crl_extensions = crl_ext\n[crl_ext]\nauthorityKeyIdentifier = "
        "keyid:always,issuer:always\n";
    write("ca.cnf", Bytes(config.begin(), config.end()));
    write("index.txt", {});
    write("crlnumber", {'1', '0', '0', '1', '\n'});
    struct Revocation {
        const char* serial;
        const char* option;
        uint32_t reason;
    };
    const Revocation revocations[] = {
        {"0x1234", "-crl_compromise 20231224101112Z", 0x02},
        {"0x80", "-crl_reason superseded", 0x10},
        {"0x05", "-crl_CA_compromise 20231201000000Z", 0x04},
        {"0x06", "-crl_reason cessationOfOperation", 0x20},
        {"0x07", "", 0},
    };
    for (const Revocation& r : revocations) {
        const std::string leaf = std::string("leaf") + r.serial + ".crt";
        OpensslResult made = openssl(
            "req -x509 -new -config req.cnf -key ca.pem -sha256 -days 30 -subj /CN=leaf "
            "-set_serial " +
            std::string(r.serial) + " -out " + leaf);
        ASSERT_EQ(made.status, 0) << made.output;
        made = openssl("ca -config ca.cnf -revoke " + leaf + " " + r.option);
        ASSERT_EQ(made.status, 0) << made.output;
    }
    OpensslResult made = openssl("ca -config ca.cnf -gencrl -out list.pem");
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_EQ(openssl("crl -in list.pem -outform DER -out list.der").status, 0);
    const OpensslResult text = openssl("crl -in list.pem -text -noout");
    ASSERT_EQ(text.status, 0);
    const std::vector<std::string> blocks = entry_blocks(text.output);
    ASSERT_EQ(blocks.size(), std::size(revocations)) << text.output;

    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(read("list.der"), &crl), 0u) << error_stack();
    EXPECT_EQ(crl.version, 1u);
    EXPECT_EQ(crl.algorithm, 3u);
    EXPECT_EQ(crl.issuer.fields, issuer().fields);
    EXPECT_NE(text.output.find("Last Update: " + openssl_time(crl.thisUpdate)), std::string::npos);
    EXPECT_NE(text.output.find("Next Update: " + openssl_time(crl.nextUpdate)), std::string::npos);
    for (const std::string& block : blocks) {
        DecodedEntry entry;
        ASSERT_EQ(crl_decode_update(crl.handle, &entry), 0u);
        EXPECT_NE(block.find("Serial Number: " + openssl_serial(entry.serial)), std::string::npos)
            << block;
        EXPECT_NE(block.find("Revocation Date: " + openssl_time(entry.revocationDate)),
                  std::string::npos)
            << block;
        const bool hasReason = block.find("CRL Reason Code") != std::string::npos;
        EXPECT_EQ((entry.extensions & 0x0400) != 0, hasReason) << block;
        const bool hasInvalidity = block.find("Invalidity Date") != std::string::npos;
        ASSERT_EQ((entry.extensions & 0x0800) != 0, hasInvalidity) << block;
        if (hasInvalidity) {
            ASSERT_EQ(entry.invalidityDate.size(), 15u);
            EXPECT_NE(block.find(openssl_time(entry.invalidityDate.substr(0, 14))),
                      std::string::npos)
                << block;
        }
        // openssl writes the standard ENUMERATED code; it reads as the mask bit.
        for (const Revocation& r : revocations) {
            if (std::stoul(r.serial, nullptr, 16) ==
                std::stoul(to_hex(entry.serial), nullptr, 16)) {
                EXPECT_EQ(hasReason ? entry.reason : 0u, r.reason) << block;
            }
        }
    }
    DecodedEntry none;
    EXPECT_EQ(crl_decode_update(crl.handle, &none), 1u);
    DecodedExtensions extensions;
    ASSERT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
    EXPECT_EQ(extensions.extensions, 0x1001u);
    EXPECT_EQ(extensions.crlNumber, hex("10 01"));
    EXPECT_EQ(extensions.authorityIssuer.fields, issuer().fields);
    EXPECT_EQ(extensions.authoritySerial, hex("0A 0B"));
}

TEST_F(CrlInterop, TenThousandEntriesRoundTrip) {
    constexpr size_t kEntries = 10000;
    ASSERT_EQ(crl_encode_init(1, 3, kNullParameters, issuer(), "20240101000000", "20240201000000"),
              0u);
    for (size_t i = 0; i < kEntries; ++i) {
        CrlEntry e =
            revoked({static_cast<u8>(0x01 + i / 256), static_cast<u8>(i)}, "20240101000000");
        if (i % 3 == 0) e.extensions = 0x0400, e.reason = 1u << (i % 8);
        ASSERT_EQ(crl_encode_update(e), 0u);
    }
    const Bytes der = sign(kEntries, {});
    write("big.der", der);
    const OpensslResult verified = openssl("crl -inform DER -in big.der -CAfile ca.crt -noout");
    EXPECT_NE(verified.output.find("verify OK"), std::string::npos) << verified.output;
    const OpensslResult text = openssl("crl -inform DER -in big.der -text -noout");
    EXPECT_EQ(entry_blocks(text.output).size(), kEntries);

    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(der, &crl), 0u) << error_stack();
    for (size_t i = 0; i < kEntries; ++i) {
        DecodedEntry entry;
        ASSERT_EQ(crl_decode_update(crl.handle, &entry), 0u) << i;
        ASSERT_EQ(entry.serial, (Bytes{static_cast<u8>(0x01 + i / 256), static_cast<u8>(i)}));
        ASSERT_EQ(entry.extensions, i % 3 == 0 ? 0x0400u : 0u) << i;
        if (i % 3 == 0) {
            ASSERT_EQ(entry.reason, 1u << (i % 8)) << i;
        }
    }
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
}

}  // namespace
