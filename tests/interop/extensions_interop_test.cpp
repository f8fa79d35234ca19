// Certificate extensions against OpenSSL: every extension value the library
// writes is parsed by OpenSSL's own decoders with the expected contents, and
// the extensions OpenSSL makes from an openssl.cnf section decode to the
// expected caller values.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <string>

#include "cert/x509_extensions.h"
#include "core/test_support.h"
#include "openssl_workspace.h"

namespace {

// The Extensions SEQUENCE inside the library's [3] field, parsed by OpenSSL.
struct ParsedExtensions {
    STACK_OF(X509_EXTENSION) * list = nullptr;
    ~ParsedExtensions() { sk_X509_EXTENSION_pop_free(list, X509_EXTENSION_free); }

    const X509_EXTENSION* find(int nid) const {
        for (int i = 0; i < sk_X509_EXTENSION_num(list); ++i) {
            const X509_EXTENSION* ext = sk_X509_EXTENSION_value(list, i);
            if (OBJ_obj2nid(X509_EXTENSION_get_object(const_cast<X509_EXTENSION*>(ext))) == nid)
                return ext;
        }
        return nullptr;
    }
    const X509_EXTENSION* find(const char* dotted) const {
        ASN1_OBJECT* wanted = OBJ_txt2obj(dotted, 1);
        const X509_EXTENSION* found = nullptr;
        for (int i = 0; i < sk_X509_EXTENSION_num(list) && !found; ++i) {
            const X509_EXTENSION* ext = sk_X509_EXTENSION_value(list, i);
            if (OBJ_cmp(X509_EXTENSION_get_object(const_cast<X509_EXTENSION*>(ext)), wanted) == 0)
                found = ext;
        }
        ASN1_OBJECT_free(wanted);
        return found;
    }
};

// The value octets of an extension, for OpenSSL's d2i_ functions.
Bytes value_of(const X509_EXTENSION* ext) {
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(ext));
    return Bytes(data->data, data->data + data->length);
}

bool critical(const X509_EXTENSION* ext) {
    return X509_EXTENSION_get_critical(const_cast<X509_EXTENSION*>(ext)) != 0;
}

std::string text_of(const ASN1_STRING* s) {
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                       static_cast<size_t>(ASN1_STRING_length(s)));
}

std::string dotted(const ASN1_OBJECT* object) {
    char buffer[128];
    OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return buffer;
}

// Content octets of a dotted identifier, as the caller's record holds them.
Bytes oid_content(const char* text) {
    ASN1_OBJECT* object = OBJ_txt2obj(text, 1);
    const Bytes content(OBJ_get0_data(object), OBJ_get0_data(object) + OBJ_length(object));
    ASN1_OBJECT_free(object);
    return content;
}

constexpr const char* kPolicyA = "1.3.6.1.4.1.53535.2.1";
constexpr const char* kPolicyB = "1.3.6.1.4.1.53535.2.2";
constexpr const char* kPrivateOid = "1.3.6.1.4.1.53535.1.1";

std::unique_ptr<CERT_EXTN_INFO> record_with_every_extension() {
    auto info = std::make_unique<CERT_EXTN_INFO>();
    std::memset(info.get(), 0, sizeof(CERT_EXTN_INFO));
    for (u32& flag : info->present) flag = 1;

    info->subjectKeyIdentifier.length = 20;
    for (u8 i = 0; i < 20; ++i) info->subjectKeyIdentifier.keyIdentifier[i] = i;

    info->privateKeyUsagePeriod.notBeforePresent = 1;
    info->privateKeyUsagePeriod.notAfterPresent = 1;
    std::strcpy(info->privateKeyUsagePeriod.notBefore, "20260101000000");
    std::strcpy(info->privateKeyUsagePeriod.notAfter, "20301231235959");

    USER_XEXT_CertificatePolicies& policies = info->certificatePolicies;
    const Bytes a = oid_content(kPolicyA), b = oid_content(kPolicyB);
    std::memcpy(policies.policyOid[0], a.data(), a.size());
    policies.policyOidLength[0] = size32(a);
    std::strcpy(policies.qualifier[0], "http://a.example/cps");
    std::memcpy(policies.policyOid[1], b.data(), b.size());
    policies.policyOidLength[1] = size32(b);
    policies.count = 2;

    info->keyUsage = {0x161, 1};  // digitalSignature, keyCertSign, cRLSign, decipherOnly
    info->basicConstraints = {1, 200, 1, 1};
    info->extKeyUsage.purposes[0] = 1;   // serverAuth
    info->extKeyUsage.purposes[7] = 1;   // timeStamping
    info->netscapeCertType.bits = 0x21;  // sslClient, sslCA
    info->setCertType.bits = 0x201;      // card, acq
    info->setHashedRootKey.digestLength = 20;
    std::memset(info->setHashedRootKey.digest, 0xAB, 20);

    USER_PRIVATE_EXTENSIONS& priv = info->privateExtensions;
    const Bytes p = oid_content(kPrivateOid), value = hex("0c0568656c6c6f");
    priv.count = 1;
    std::memcpy(priv.oid[0], p.data(), p.size());
    priv.oidLength[0] = size32(p);
    std::memcpy(priv.value[0], value.data(), value.size());
    priv.valueLength[0] = size32(value);
    priv.critical[0] = 1;
    return info;
}

TEST(ExtensionsInterop, OpensslParsesEveryValueTheLibraryWrites) {
    auto info = record_with_every_extension();
    DATA_BUFFER out{0, nullptr};
    ASSERT_EQ(u2l_CERT_EXTN_INFO(info.get(), &out), 0u) << error_stack();
    const Bytes field = bytes_of_buffer(out);
    free_DATA_BUFFER(&out);

    // A3 and a one- or two-octet length field, then the SEQUENCE OF Extension.
    ASSERT_EQ(field[0], 0xA3);
    const size_t header = field[1] < 0x80 ? 2 : 2 + (field[1] & 0x7F);
    const unsigned char* p = field.data() + header;
    ParsedExtensions parsed;
    parsed.list = d2i_X509_EXTENSIONS(nullptr, &p, static_cast<long>(field.size() - header));
    ASSERT_NE(parsed.list, nullptr);
    EXPECT_EQ(p, field.data() + field.size());
    EXPECT_EQ(sk_X509_EXTENSION_num(parsed.list),
              10);  // every flag but the authority key identifier

    {
        const X509_EXTENSION* ext = parsed.find(NID_subject_key_identifier);
        ASSERT_NE(ext, nullptr);
        ASN1_OCTET_STRING* id =
            static_cast<ASN1_OCTET_STRING*>(X509V3_EXT_d2i(const_cast<X509_EXTENSION*>(ext)));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(to_hex({id->data, static_cast<size_t>(id->length)}),
                  "000102030405060708090a0b0c0d0e0f10111213");
        ASN1_OCTET_STRING_free(id);
    }
    {
        const X509_EXTENSION* ext = parsed.find(NID_private_key_usage_period);
        ASSERT_NE(ext, nullptr);
        const Bytes v = value_of(ext);
        const unsigned char* q = v.data();
        PKEY_USAGE_PERIOD* period = d2i_PKEY_USAGE_PERIOD(nullptr, &q, static_cast<long>(v.size()));
        ASSERT_NE(period, nullptr);
        ASSERT_NE(period->notBefore, nullptr);
        ASSERT_NE(period->notAfter, nullptr);
        EXPECT_EQ(text_of(period->notBefore), "20260101000000Z");
        EXPECT_EQ(text_of(period->notAfter), "20301231235959Z");
        PKEY_USAGE_PERIOD_free(period);
    }
    {
        const X509_EXTENSION* ext = parsed.find(NID_certificate_policies);
        ASSERT_NE(ext, nullptr);
        const Bytes v = value_of(ext);
        const unsigned char* q = v.data();
        CERTIFICATEPOLICIES* policies =
            d2i_CERTIFICATEPOLICIES(nullptr, &q, static_cast<long>(v.size()));
        ASSERT_NE(policies, nullptr);
        ASSERT_EQ(sk_POLICYINFO_num(policies), 2);
        const POLICYINFO* first = sk_POLICYINFO_value(policies, 0);
        EXPECT_EQ(dotted(first->policyid), kPolicyA);
        ASSERT_EQ(sk_POLICYQUALINFO_num(first->qualifiers), 1);
        const POLICYQUALINFO* cps = sk_POLICYQUALINFO_value(first->qualifiers, 0);
        EXPECT_EQ(OBJ_obj2nid(cps->pqualid), NID_id_qt_cps);
        EXPECT_EQ(text_of(cps->d.cpsuri), "http://a.example/cps");
        const POLICYINFO* second = sk_POLICYINFO_value(policies, 1);
        EXPECT_EQ(dotted(second->policyid), kPolicyB);
        EXPECT_EQ(second->qualifiers, nullptr);
        CERTIFICATEPOLICIES_free(policies);
    }
    {
        const X509_EXTENSION* ext = parsed.find(NID_key_usage);
        ASSERT_NE(ext, nullptr);
        EXPECT_TRUE(critical(ext));
        const Bytes v = value_of(ext);
        const unsigned char* q = v.data();
        ASN1_BIT_STRING* bits = d2i_ASN1_BIT_STRING(nullptr, &q, static_cast<long>(v.size()));
        ASSERT_NE(bits, nullptr);
        for (int n = 0; n < 16; ++n) {
            EXPECT_EQ(ASN1_BIT_STRING_get_bit(bits, n), n == 0 || n == 5 || n == 6 || n == 8)
                << "named bit " << n;
        }
        ASN1_BIT_STRING_free(bits);
    }
    {
        const X509_EXTENSION* ext = parsed.find(NID_basic_constraints);
        ASSERT_NE(ext, nullptr);
        EXPECT_TRUE(critical(ext));
        const Bytes v = value_of(ext);
        const unsigned char* q = v.data();
        BASIC_CONSTRAINTS* bc = d2i_BASIC_CONSTRAINTS(nullptr, &q, static_cast<long>(v.size()));
        ASSERT_NE(bc, nullptr);
        EXPECT_NE(bc->ca, 0);
        ASSERT_NE(bc->pathlen, nullptr);
        EXPECT_EQ(ASN1_INTEGER_get(bc->pathlen), 200);
        BASIC_CONSTRAINTS_free(bc);
    }
    {
        const X509_EXTENSION* ext = parsed.find(NID_ext_key_usage);
        ASSERT_NE(ext, nullptr);
        const Bytes v = value_of(ext);
        const unsigned char* q = v.data();
        EXTENDED_KEY_USAGE* eku = d2i_EXTENDED_KEY_USAGE(nullptr, &q, static_cast<long>(v.size()));
        ASSERT_NE(eku, nullptr);
        ASSERT_EQ(sk_ASN1_OBJECT_num(eku), 2);
        EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(eku, 0)), NID_server_auth);
        EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(eku, 1)), NID_time_stamp);
        EXTENDED_KEY_USAGE_free(eku);
    }
    {
        const X509_EXTENSION* ext = parsed.find(NID_netscape_cert_type);
        ASSERT_NE(ext, nullptr);
        ASN1_BIT_STRING* bits =
            static_cast<ASN1_BIT_STRING*>(X509V3_EXT_d2i(const_cast<X509_EXTENSION*>(ext)));
        ASSERT_NE(bits, nullptr);
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(ASN1_BIT_STRING_get_bit(bits, n), n == 0 || n == 5) << "named bit " << n;
        ASN1_BIT_STRING_free(bits);
    }
    {
        // OpenSSL has no SET types of its own: the values are read as their ASN.1 types.
        const X509_EXTENSION* ext = parsed.find("2.23.42.7.1");
        ASSERT_NE(ext, nullptr);
        const Bytes v = value_of(ext);
        const unsigned char* q = v.data();
        ASN1_BIT_STRING* bits = d2i_ASN1_BIT_STRING(nullptr, &q, static_cast<long>(v.size()));
        ASSERT_NE(bits, nullptr);
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ(ASN1_BIT_STRING_get_bit(bits, n), n == 0 || n == 9) << "named bit " << n;
        ASN1_BIT_STRING_free(bits);

        const X509_EXTENSION* root = parsed.find("2.23.42.7.0");
        ASSERT_NE(root, nullptr);
        const Bytes r = value_of(root);
        q = r.data();
        ASN1_SEQUENCE_ANY* digested =
            d2i_ASN1_SEQUENCE_ANY(nullptr, &q, static_cast<long>(r.size()));
        ASSERT_NE(digested, nullptr) << "a well-formed SEQUENCE for a 20-octet digest";
        EXPECT_EQ(q, r.data() + r.size());
        sk_ASN1_TYPE_pop_free(digested, ASN1_TYPE_free);
        std::string digest;
        for (int i = 0; i < 20; ++i) digest += "ab";
        EXPECT_EQ(to_hex({r.data() + 29, r.size() - 29}), digest);
    }
    {
        const X509_EXTENSION* ext = parsed.find(kPrivateOid);
        ASSERT_NE(ext, nullptr);
        EXPECT_TRUE(critical(ext));
        EXPECT_EQ(to_hex(value_of(ext)), "0c0568656c6c6f");
    }
}

// ---- OpenSSL's extensions read by the library ------------------------------------------------

class ExtensionsFromOpenssl : public OpensslWorkspace {
protected:
    ExtensionsFromOpenssl() : OpensslWorkspace("pkinova-ext-interop") {}
};

constexpr const char* kConfig = R"([req]
distinguished_name = dn
prompt = no
string_mask = nombstr
x509_extensions = ext

[dn]
C = CN
CN = Alice

[ext]
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always,issuer:always
basicConstraints = critical,CA:TRUE,pathlen:3
keyUsage = critical,digitalSignature,keyCertSign,cRLSign,decipherOnly
extendedKeyUsage = serverAuth,clientAuth,timeStamping
nsCertType = client,sslCA
certificatePolicies = 1.3.6.1.4.1.53535.2.1,@cps
subjectAltName = DNS:a.example
1.3.6.1.4.1.53535.1.1 = ASN1:UTF8String:hello

[cps]
policyIdentifier = 1.3.6.1.4.1.53535.2.2
CPS.1 = http://a.example/cps
)";

TEST_F(ExtensionsFromOpenssl, CertificateExtensionsDecodeToTheCallerValues) {
    const std::string config = kConfig;
    write("req.cnf", Bytes(config.begin(), config.end()));
    const OpensslResult made = openssl(
        "req -x509 -newkey rsa:1024 -nodes -keyout k.pem -days 1 -config req.cnf "
        "-outform DER -out cert.der");
    ASSERT_EQ(made.status, 0) << made.output;

    const Bytes certificate = read("cert.der");
    const unsigned char* p = certificate.data();
    X509* x509 = d2i_X509(nullptr, &p, static_cast<long>(certificate.size()));
    ASSERT_NE(x509, nullptr);
    // The certificate's Extensions SEQUENCE, re-wrapped in its [3] tag.
    unsigned char* sequence = nullptr;
    const int length = i2d_X509_EXTENSIONS(
        const_cast<STACK_OF(X509_EXTENSION)*>(X509_get0_extensions(x509)), &sequence);
    ASSERT_GT(length, 0);
    Bytes field{0xA3};
    if (length < 0x80) {
        field.push_back(static_cast<u8>(length));
    } else {
        field.insert(field.end(), {0x82, static_cast<u8>(length >> 8), static_cast<u8>(length)});
    }
    field.insert(field.end(), sequence, sequence + length);
    OPENSSL_free(sequence);

    auto info = std::make_unique<CERT_EXTN_INFO>();
    ASSERT_EQ(l2u_extensions(size32(field), field.data(), info.get()), 0u) << error_stack();

    const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(x509);
    ASSERT_NE(ski, nullptr);
    const std::string skiHex = to_hex({ski->data, static_cast<size_t>(ski->length)});
    EXPECT_EQ(info->present[kExtSubjectKeyIdentifier], 1u);
    EXPECT_EQ(to_hex({info->subjectKeyIdentifier.keyIdentifier, info->subjectKeyIdentifier.length}),
              skiHex);

    const USER_XEXT_AuthorityKeyIdentifier& aki = info->authorityKeyIdentifier;
    EXPECT_EQ(info->present[kExtAuthorityKeyIdentifier], 1u);
    EXPECT_EQ(aki.keyIdentifierPresent, 1u);
    EXPECT_EQ(to_hex({aki.keyIdentifier, aki.keyIdentifierLength}), skiHex);
    EXPECT_EQ(aki.issuerAndSerialPresent, 1u);
    ASSERT_EQ(aki.authorityCertIssuer.count, 1u);
    EXPECT_STREQ(aki.authorityCertIssuer.names[0].directoryName.fields[0], "CN");
    EXPECT_STREQ(aki.authorityCertIssuer.names[0].directoryName.fields[4], "Alice");
    const ASN1_INTEGER* serial = X509_get0_serialNumber(x509);
    EXPECT_EQ(
        to_hex({aki.authorityCertSerialNumber.serial, aki.authorityCertSerialNumber.serialLength}),
        to_hex({ASN1_STRING_get0_data(serial), static_cast<size_t>(ASN1_STRING_length(serial))}));

    EXPECT_EQ(info->present[kExtBasicConstraints], 1u);
    EXPECT_EQ(info->basicConstraints.cA, 1);
    EXPECT_EQ(info->basicConstraints.pathLenConstraint, 3u);
    EXPECT_EQ(info->basicConstraints.pathLenPresent, 1);
    EXPECT_EQ(info->basicConstraints.critical, 1);

    EXPECT_EQ(info->present[kExtKeyUsage], 1u);
    EXPECT_EQ(info->keyUsage.bits, 0x161u);
    EXPECT_EQ(info->keyUsage.critical, 1u);

    EXPECT_EQ(info->present[kExtExtKeyUsage], 1u);
    const u32 purposes[kExtKeyPurposeCount] = {1, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(info->extKeyUsage.purposes, purposes, sizeof purposes), 0);

    EXPECT_EQ(info->present[kExtNetscapeCertType], 1u);
    EXPECT_EQ(info->netscapeCertType.bits, 0x21u);

    const USER_XEXT_CertificatePolicies& policies = info->certificatePolicies;
    EXPECT_EQ(info->present[kExtCertificatePolicies], 1u);
    ASSERT_EQ(policies.count, 2u);
    EXPECT_EQ(to_hex({policies.policyOid[0], policies.policyOidLength[0]}),
              to_hex(oid_content(kPolicyA)));
    EXPECT_STREQ(policies.qualifier[0], "");
    EXPECT_EQ(to_hex({policies.policyOid[1], policies.policyOidLength[1]}),
              to_hex(oid_content(kPolicyB)));
    EXPECT_STREQ(policies.qualifier[1], "http://a.example/cps");

    // subjectAltName is not reported; the unregistered extension is private.
    const USER_PRIVATE_EXTENSIONS& priv = info->privateExtensions;
    EXPECT_EQ(info->present[kExtPrivateExtensions], 1u);
    ASSERT_EQ(priv.count, 1u);
    EXPECT_EQ(to_hex({priv.oid[0], priv.oidLength[0]}), to_hex(oid_content(kPrivateOid)));
    EXPECT_EQ(to_hex({priv.value[0], priv.valueLength[0]}), "0c0568656c6c6f");
    EXPECT_EQ(priv.critical[0], 0);

    for (const CertExtension absent :
         {kExtPrivateKeyUsagePeriod, kExtSetCertType, kExtSetHashedRootKey}) {
        EXPECT_EQ(info->present[absent], 0u) << "flag " << absent;
    }
    X509_free(x509);
}

}  // namespace
