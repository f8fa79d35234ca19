// The key identifiers Crypt_Encode_Cert computes (extension bits 0x200 and
// 0x400), read back by OpenSSL: each identifier must be the SHA-1 of the
// subjectPublicKey BIT STRING of the certificate whose key it names.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>

#include "cert/cert_keys.h"

namespace {

constexpr uint32_t kAki = 0x001, kBasic = 0x010, kSki = 0x200, kAkiOfSigner = 0x400;

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr parse(const Bytes& der) {
    const unsigned char* cursor = der.data();
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

Bytes octets(const ASN1_OCTET_STRING* string) {
    if (!string) return {};
    return Bytes(string->data, string->data + string->length);
}

// SHA-1 of the subjectPublicKey BIT STRING's value, as OpenSSL reads it.
Bytes key_hash(X509* certificate) {
    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(certificate);
    Bytes digest(SHA_DIGEST_LENGTH);
    SHA1(key->data, static_cast<size_t>(key->length), digest.data());
    return digest;
}

std::optional<bool> critical_of(X509* certificate, int nid) {
    const int at = X509_get_ext_by_NID(certificate, nid, -1);
    if (at < 0) return std::nullopt;
    return X509_EXTENSION_get_critical(X509_get_ext(certificate, at)) != 0;
}

class KeyIdentifiers : public CertKeys {};

TEST_F(KeyIdentifiers, WrittenFromTheSubjectAndTheSigningKey) {
    const X509Ptr root = parse(issue(root_args()));
    ASSERT_TRUE(root);
    const Bytes rootKeyHash = key_hash(root.get());

    struct Row {
        const char* name;
        uint32_t extensions, critical;
        bool ski, akiKey, akiIssuerAndSerial, akiCritical;
    };
    const Row rows[] = {
        {"subject key identifier", kSki, 0, true, false, false, false},
        {"authority key identifier", kAkiOfSigner, 0, false, true, false, false},
        {"both", kSki | kAkiOfSigner | kBasic, 0, true, true, false, false},
        {"authority with issuer and serial", kAki | kAkiOfSigner, 0, false, true, true, false},
        {"critical authority", kAkiOfSigner, kAkiOfSigner, false, true, false, true},
        {"issuer and serial alone stay unwritten", kAki | kBasic, 0, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CertArgs a = leaf_args();
        a.extensions = row.extensions;
        a.critical = row.critical;
        a.akiIssuer = a.issuer;
        a.akiSerial = {0x01, 0x23};
        const X509Ptr leaf = parse(issue(a));
        ASSERT_TRUE(leaf);

        const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(leaf.get());
        EXPECT_EQ(ski != nullptr, row.ski);
        if (row.ski) {
            EXPECT_EQ(to_hex(octets(ski)), to_hex(key_hash(leaf.get())));
        }

        EXPECT_EQ(X509_get0_authority_key_id(leaf.get()) != nullptr, row.akiKey);
        if (row.akiKey) {
            EXPECT_EQ(to_hex(octets(X509_get0_authority_key_id(leaf.get()))), to_hex(rootKeyHash));
            EXPECT_EQ(critical_of(leaf.get(), NID_authority_key_identifier), row.akiCritical);
        }
        const ASN1_INTEGER* serial = X509_get0_authority_serial(leaf.get());
        EXPECT_EQ(serial != nullptr, row.akiIssuerAndSerial);
        if (row.akiIssuerAndSerial) {
            EXPECT_EQ(ASN1_INTEGER_get(serial), 0x123);
            const GENERAL_NAMES* names = X509_get0_authority_issuer(leaf.get());
            ASSERT_NE(names, nullptr);
            ASSERT_EQ(sk_GENERAL_NAME_num(names), 1);
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, 0);
            ASSERT_EQ(name->type, GEN_DIRNAME);
            EXPECT_EQ(X509_NAME_cmp(name->d.directoryName, X509_get_issuer_name(leaf.get())), 0);
        }
    }
}

TEST_F(KeyIdentifiers, AuthorityMatchesTheIssuersSubjectKeyIdentifier) {
    CertArgs rootArgs = root_args();
    rootArgs.extensions = kSki;
    const X509Ptr root = parse(issue(rootArgs));
    CertArgs leafArgs = leaf_args();
    leafArgs.extensions = kAkiOfSigner;
    const X509Ptr leaf = parse(issue(leafArgs));
    ASSERT_TRUE(root && leaf);
    ASSERT_NE(X509_get0_subject_key_id(root.get()), nullptr);
    EXPECT_EQ(to_hex(octets(X509_get0_authority_key_id(leaf.get()))),
              to_hex(octets(X509_get0_subject_key_id(root.get()))));
}

TEST_F(KeyIdentifiers, AnUnreadableSigningKeyIsRefused) {
    CertArgs a = leaf_args();
    a.extensions = kAkiOfSigner;
    a.keyReference = dir_ + "/missing.key";
    Bytes out(PKINOVA_CERT_SIZE);
    uint32_t length = kUntouched;
    EXPECT_EQ(encode_cert(a, out.data(), &length), 1u);
    EXPECT_EQ(length, kUntouched);
    EXPECT_EQ(last_error(), entry(322, 16, "Crypt_GetRSAPublicKey"));
}

}  // namespace
