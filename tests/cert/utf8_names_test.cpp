// The string types Crypt_Encode_Cert writes name values in: with bit 0x1000
// of the extension argument a value PrintableString (IA5String for the
// emailAddress) cannot carry and that is valid UTF-8 becomes a UTF8String;
// without it, and for every other value, the old type stays.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <memory>

#include "cert/cert_keys.h"

namespace {

constexpr uint32_t kUtf8Names = 0x1000;

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// The ASN.1 string type of the subject's attribute `nid`, or -1.
int subject_type(const Bytes& der, int nid) {
    const unsigned char* cursor = der.data();
    const std::unique_ptr<X509, X509Free> certificate(
        d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    if (!certificate) return -1;
    const X509_NAME* name = X509_get_subject_name(certificate.get());
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    if (at < 0) return -1;
    return ASN1_STRING_type(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
}

class Utf8Names : public CertKeys {};

TEST_F(Utf8Names, OnlyValuesTheOldTypeCannotCarryBecomeUtf8String) {
    struct Row {
        const char* name;
        NameField field;
        int nid;
        std::string value;
        uint32_t extensions;
        int type;
    };
    const Row rows[] = {
        {"accented, asked for", kCN, NID_commonName, "Zoë", kUtf8Names, V_ASN1_UTF8STRING},
        {"accented, not asked for", kCN, NID_commonName, "Zoë", 0, V_ASN1_PRINTABLESTRING},
        {"printable, asked for", kCN, NID_commonName, "Alice (Sales)", kUtf8Names,
         V_ASN1_PRINTABLESTRING},
        {"ASCII outside the printable set", kO, NID_organizationName, "Quorvane_&_Co", kUtf8Names,
         V_ASN1_UTF8STRING},
        {"not UTF-8", kCN, NID_commonName, "Zo\xEB", kUtf8Names, V_ASN1_PRINTABLESTRING},
        {"email in ASCII", kEmail, NID_pkcs9_emailAddress, "zoe@example.org", kUtf8Names,
         V_ASN1_IA5STRING},
        {"email beyond ASCII", kEmail, NID_pkcs9_emailAddress, "zoë@example.org", kUtf8Names,
         V_ASN1_UTF8STRING},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CertArgs a = leaf_args();
        a.subject[row.field] = row.value;
        a.extensions = row.extensions;
        EXPECT_EQ(subject_type(issue(a), row.nid), row.type);
    }
}

TEST_F(Utf8Names, TheBitAddsNoExtension) {
    CertArgs a = leaf_args();
    a.extensions = kUtf8Names;
    const Bytes der = issue(a);
    const unsigned char* cursor = der.data();
    const std::unique_ptr<X509, X509Free> certificate(
        d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    ASSERT_TRUE(certificate);
    EXPECT_EQ(X509_get_ext_count(certificate.get()), 0);
}

}  // namespace
