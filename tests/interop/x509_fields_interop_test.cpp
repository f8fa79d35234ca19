// The common X.509 fields against OpenSSL: what the library writes OpenSSL's
// parsers read with the expected contents, and what OpenSSL writes the library
// reads back to the same values.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/data_buffer.h"
#include "core/oid_registry.h"
#include "core/x509_fields.h"
#include "core/x509_owned.h"
#include "core/test_support.h"
#include "openssl_workspace.h"
#include "support/key_pair.h"

namespace {

using AlgId = Owned<X509_ALG_ID, free_X509_ALG_ID>;
using PublicKey = Owned<X509_PUBLIC_KEY, free_X509_PUBLIC_KEY>;

// The DER OpenSSL's i2d function writes for an object.
template <class T>
Bytes i2d_bytes(int (*i2d)(const T*, unsigned char**), const T* object) {
    // The buffer is allocated by OpenSSL because der starts null.
    unsigned char* der = nullptr;
    const int n = i2d(object, &der);
    // A failed or empty encoding yields an empty vector, which then fails the equality checks
    // rather than reading past a bad length.
    Bytes out = n > 0 ? Bytes(der, der + n) : Bytes{};
    OPENSSL_free(der);
    return out;
}

// The content octets of the object identifier OpenSSL knows for a NID.
Bytes oid_content(int nid) {
    // OBJ_get0_data gives only the content octets, without the tag and length, matching what the
    // library keeps in algorithm.value.
    const ASN1_OBJECT* object = OBJ_nid2obj(nid);
    const unsigned char* data = OBJ_get0_data(object);
    return Bytes(data, data + OBJ_length(object));
}

// An identifier the library fills from its registry, as the body codecs do.
void fill_alg(X509_ALG_ID* alg, u32 algorithmCode, const Bytes& parameters) {
    // The registry turns the algorithm code into the library's identifier number, and the lookup
    // then completes the object from that number.
    ASSERT_EQ(Algorithm_Uid2Oid(algorithmCode, &alg->algorithm.id), 0u);
    ASSERT_EQ(ASN1_Find_Object_ID(&alg->algorithm), 0u);
    // Parameters are copied as ready DER; an empty vector leaves the identifier without
    // parameters.
    ASSERT_EQ(copy_DATA_BUFFER(&alg->parameters, size32(parameters), parameters.data()), 0u);
}

std::string printed(const ASN1_TIME* time) {
    // A memory BIO collects what ASN1_TIME_print writes; the text is not NUL-terminated, so it is
    // copied by the length BIO_get_mem_data returns.
    BIO* bio = BIO_new(BIO_s_mem());
    ASN1_TIME_print(bio, time);
    char* text = nullptr;
    const long n = BIO_get_mem_data(bio, &text);
    std::string out(text, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

// Each case encodes with the library, parses with OpenSSL, checks the NID and parameter type, and
// checks that OpenSSL's own re-encoding is byte-identical.
TEST(X509FieldsInterop, OpensslReadsTheLibrarysAlgorithmIdentifiers) {
    struct Case {
        u32 code;
        Bytes parameters;
        int nid;
        // The rsaEncryption case carries no parameters, so OpenSSL must report V_ASN1_UNDEF rather
        // than NULL.
        int parameterType;  // V_ASN1_UNDEF when there are none
    };
    // Algorithm code 3 writes the OIW identifier 1.3.14.3.2.29 of sha1WithRSA.
    const Case cases[] = {
        {kAlgSha1WithRsa, {0x05, 0x00}, NID_sha1WithRSA, V_ASN1_NULL},
        {kAlgMd5WithRsa, {0x05, 0x00}, NID_md5WithRSAEncryption, V_ASN1_NULL},
        {kAlgRsaKey, {}, NID_rsaEncryption, V_ASN1_UNDEF},
    };
    for (const Case& c : cases) {
        AlgId alg;
        fill_alg(alg.get(), c.code, c.parameters);
        ScopedBuffer der;
        ASSERT_EQ(Der_Encode_X509_Alg_Id(*alg, der.get()), 0u);

        const unsigned char* p = der.data();
        X509_ALGOR* parsed = d2i_X509_ALGOR(nullptr, &p, der.length());
        ASSERT_NE(parsed, nullptr) << c.code;
        EXPECT_EQ(p, der.data() + der.length());
        const ASN1_OBJECT* object = nullptr;
        int type = 0;
        X509_ALGOR_get0(&object, &type, nullptr, parsed);
        EXPECT_EQ(OBJ_obj2nid(object), c.nid);
        EXPECT_EQ(type, c.parameterType);
        // OpenSSL writes the same bytes again.
        EXPECT_EQ(i2d_bytes(i2d_X509_ALGOR, parsed), bytes_of_buffer(*der));
        X509_ALGOR_free(parsed);
    }
}

// OpenSSL always sets an explicit NULL here, so every case must decode with parameters 05 00, the
// key algorithm included.
TEST(X509FieldsInterop, LibraryReadsOpensslsAlgorithmIdentifiers) {
    struct Case {
        int nid;
        u32 code;
    };
    const Case cases[] = {{NID_md2WithRSAEncryption, kAlgMd2WithRsa},
                          {NID_md5WithRSAEncryption, kAlgMd5WithRsa},
                          {NID_sha1WithRSAEncryption, kAlgSha1WithRsa},
                          {NID_rsaEncryption, kAlgRsaKey}};
    for (const Case& c : cases) {
        X509_ALGOR* algor = X509_ALGOR_new();
        ASSERT_EQ(X509_ALGOR_set0(algor, OBJ_nid2obj(c.nid), V_ASN1_NULL, nullptr), 1);
        const Bytes der = i2d_bytes(i2d_X509_ALGOR, static_cast<const X509_ALGOR*>(algor));
        X509_ALGOR_free(algor);

        AlgId alg;
        ASSERT_EQ(Der_Decode_X509_Alg_Id(size32(der), der.data(), alg.get()), 0u) << c.nid;
        EXPECT_EQ(bytes_of_buffer(alg->algorithm.value), oid_content(c.nid));
        EXPECT_EQ(bytes_of_buffer(alg->parameters), Bytes({0x05, 0x00}));
        u32 code = 0;
        // The identifier number is passed as u8, as Algorithm_Oid2Uid takes it; the code found
        // must be the one the case expects.
        ASSERT_EQ(Algorithm_Oid2Uid(static_cast<u8>(alg->algorithm.id), &code), 0u);
        EXPECT_EQ(code, c.code);
    }
}

// Caller times the library writes, as OpenSSL reads and prints them.
TEST(X509FieldsInterop, OpensslReadsTheLibrarysTimes) {
    struct Case {
        const char* caller;
        int type;
        const char* printed;
    };
    // Caller times are 14-digit YYYYMMDDHHMMSS text; 1950 through 2049 must come out as UTCTime
    // and 2050 as GeneralizedTime, the boundary on both sides being tested.
    const Case cases[] = {
        {"20010402120000", V_ASN1_UTCTIME, "Apr  2 12:00:00 2001 GMT"},
        {"19500101000000", V_ASN1_UTCTIME, "Jan  1 00:00:00 1950 GMT"},
        {"20491231235959", V_ASN1_UTCTIME, "Dec 31 23:59:59 2049 GMT"},
        {"20500101000000", V_ASN1_GENERALIZEDTIME, "Jan  1 00:00:00 2050 GMT"},
    };
    for (const Case& c : cases) {
        X509_TIME time{};
        ASSERT_EQ(u2l_X509_TIME(c.caller, &time), 0u);
        ScopedBuffer der;
        ASSERT_EQ(Der_Encode_X509_TIME(&time, der.get()), 0u);
        const unsigned char* p = der.data();
        ASN1_TIME* parsed = d2i_ASN1_TIME(nullptr, &p, der.length());
        ASSERT_NE(parsed, nullptr) << c.caller;
        EXPECT_EQ(ASN1_STRING_type(parsed), c.type) << c.caller;
        // ASN1_TIME_check confirms that the encoded text is a well-formed time of the tagged type.
        EXPECT_EQ(ASN1_TIME_check(parsed), 1) << c.caller;
        EXPECT_EQ(printed(parsed), c.printed);
        ASN1_TIME_free(parsed);
    }
}

TEST(X509FieldsInterop, LibraryReadsOpensslsTimesInBothForms) {
    struct Case {
        time_t seconds;
        int type;  // OpenSSL picks UTCTime up to 2049
        const char* caller;
    };
    // The seconds are POSIX times: 986212800 is 2001-04-02 12:00:00 UTC, -631152000 lies before
    // the epoch at 1950-01-01, and 2524607999 and 2524608000 are the last second of 2049 and the
    // first of 2050.
    const Case cases[] = {
        {986212800, V_ASN1_UTCTIME, "20010402120000"},
        {-631152000, V_ASN1_UTCTIME, "19500101000000"},
        {2524607999, V_ASN1_UTCTIME, "20491231235959"},
        {2524608000, V_ASN1_GENERALIZEDTIME, "20500101000000"},
    };
    for (const Case& c : cases) {
        ASN1_TIME* time = ASN1_TIME_set(nullptr, c.seconds);
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(ASN1_STRING_type(time), c.type);
        const Bytes der = i2d_bytes(i2d_ASN1_TIME, static_cast<const ASN1_TIME*>(time));
        ASN1_TIME_free(time);

        const DATA_BUFFER in = view(der);
        X509_TIME decoded{};
        ASSERT_EQ(Der_Decode_X509_TIME(&in, &decoded), 0u) << c.caller;
        // The caller buffer starts as an empty string so a decode that writes nothing cannot pass
        // the comparison by chance.
        char caller[kCallerTimeTextSize] = "";
        ASSERT_EQ(l2u_X509_TIME(&decoded, caller), 0u);
        EXPECT_STREQ(caller, c.caller);
    }
}

TEST(X509FieldsInterop, ValidityRoundTripsThroughOpenssl) {
    // One validity holding a UTCTime notBefore and a GeneralizedTime notAfter, so the sequence
    // mixes both forms.
    X509_VALIDITY validity{};
    ASSERT_EQ(u2l_X509_TIME("20010402120000", &validity.notBefore), 0u);
    ASSERT_EQ(u2l_X509_TIME("20500101000000", &validity.notAfter), 0u);
    ScopedBuffer der;
    ASSERT_EQ(Der_Encode_Validity(validity, der.get()), 0u);

    const unsigned char* p = der.data();
    X509_VAL* parsed = d2i_X509_VAL(nullptr, &p, der.length());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(printed(parsed->notBefore), "Apr  2 12:00:00 2001 GMT");
    EXPECT_EQ(printed(parsed->notAfter), "Jan  1 00:00:00 2050 GMT");
    // OpenSSL's re-encoding must equal the library's bytes, and that re-encoding is what the
    // library decodes back.
    const Bytes again = i2d_bytes(i2d_X509_VAL, static_cast<const X509_VAL*>(parsed));
    X509_VAL_free(parsed);
    EXPECT_EQ(again, bytes_of_buffer(*der));

    X509_VALIDITY back{};
    ASSERT_EQ(Der_Decode_Validity(size32(again), again.data(), &back), 0u);
    EXPECT_STREQ(back.notBefore.time, validity.notBefore.time);
    EXPECT_STREQ(back.notAfter.time, validity.notAfter.time);
}

// Fixture whose workspace gives tests a scratch directory where files are written and read and the
// openssl command-line tool is run.
class X509FieldsOpenssl : public OpensslWorkspace {
protected:
    X509FieldsOpenssl() : OpensslWorkspace("pkinova-x509-fields") {}
};

// A SubjectPublicKeyInfo around a key of the library's own making is an RSA
// key to OpenSSL with the same PKCS #1 DER.
TEST_F(X509FieldsOpenssl, OpensslReadsTheLibrarysPublicKeyInfo) {
    // generate_key_pair yields a 1024-bit key whose public_der is what i2d_PublicKey writes for
    // RSA, the PKCS #1 form.
    KeyPair pair;
    ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair));
    PublicKey key;
    fill_alg(&key->algorithm, kAlgRsaKey, {0x05, 0x00});
    ASSERT_EQ(
        copy_DATA_BUFFER(&key->subjectPublicKey, size32(pair.public_der), pair.public_der.data()),
        0u);
    ScopedBuffer der;
    ASSERT_EQ(Der_Encode_X509_Public_Key(*key, der.get()), 0u);

    const unsigned char* p = der.data();
    EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &p, der.length());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(parsed), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(parsed), 1024);
    // For an RSA key i2d_PublicKey writes the PKCS #1 RSAPublicKey, so the library must have
    // wrapped the PKCS #1 bytes unchanged.
    EXPECT_EQ(i2d_bytes(i2d_PublicKey, static_cast<const EVP_PKEY*>(parsed)), pair.public_der);
    EXPECT_EQ(i2d_bytes(i2d_PUBKEY, static_cast<const EVP_PKEY*>(parsed)), bytes_of_buffer(*der));
    EVP_PKEY_free(parsed);

    write("spki.der", bytes_of_buffer(*der));
    // The command-line tool must also accept the DER and report the key size, beyond the
    // in-process parse above.
    const OpensslResult text = openssl("pkey -pubin -inform DER -in spki.der -noout -text");
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Public-Key: (1024 bit)"), std::string::npos) << text.output;
}

TEST_F(X509FieldsOpenssl, LibraryReadsOpensslsPublicKeyInfo) {
    // One private key, then its public half both as SubjectPublicKeyInfo and as bare PKCS #1, to
    // compare the library's split against.
    ASSERT_EQ(openssl("genrsa -out k.pem 1024").status, 0);
    ASSERT_EQ(openssl("rsa -in k.pem -pubout -outform DER -out spki.der").status, 0);
    ASSERT_EQ(openssl("rsa -in k.pem -RSAPublicKey_out -outform DER -out pkcs1.der").status, 0);
    const Bytes spki = read("spki.der");

    PublicKey key;
    ASSERT_EQ(Der_Decode_X509_Public_Key(size32(spki), spki.data(), key.get()), 0u);
    EXPECT_EQ(key->algorithm.algorithm.id, kOidRsaEncryption);
    EXPECT_EQ(bytes_of_buffer(key->algorithm.parameters), Bytes({0x05, 0x00}));
    // subjectPublicKey must hold exactly the PKCS #1 bytes, so the bit string's content is kept
    // without its unused-bits octet.
    EXPECT_EQ(bytes_of_buffer(key->subjectPublicKey), read("pkcs1.der"));

    // Written again, it is the same SubjectPublicKeyInfo.
    ScopedBuffer again;
    ASSERT_EQ(Der_Encode_X509_Public_Key(*key, again.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*again), spki);
}

// An OpenSSL certificate taken apart as a signed envelope: the body is the
// exact signed bytes (openssl verifies the signature over them), and put
// together again the envelope is the same certificate.
TEST_F(X509FieldsOpenssl, CertificateEnvelopeSplitsAtTheSignedBytes) {
    // A self-signed 1024-bit RSA certificate with SHA-1, so the signature is 1024 / 8 = 128
    // octets, as checked below.
    ASSERT_EQ(openssl("req -x509 -sha1 -newkey rsa:1024 -nodes -keyout k.pem -subj /CN=fields "
                      "-outform DER -out cert.der")
                  .status,
              0);
    ASSERT_EQ(openssl("pkey -in k.pem -pubout -out pub.pem").status, 0);
    const Bytes cert = read("cert.der");

    Owned<COMMON_SIGNED_PACKET, free_COMMON_SIGNED_PACKET> packet;
    ASSERT_EQ(Der_Decode_COMMON_SIGNED_PACKET(size32(cert), cert.data(), packet.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(packet->signatureAlgorithm.algorithm.value),
              oid_content(NID_sha1WithRSAEncryption));
    EXPECT_EQ(packet->signature.length, 128u);

    write("tbs.der", bytes_of_buffer(packet->tbs));
    write("sig.bin", bytes_of_buffer(packet->signature));
    // openssl dgst verifies over tbs.der itself, so this passes only if packet->tbs is exactly the
    // signed TBSCertificate encoding.
    const OpensslResult verify = openssl("dgst -sha1 -verify pub.pem -signature sig.bin tbs.der");
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("Verified OK"), std::string::npos) << verify.output;

    ScopedBuffer again;
    // Encoding the three decoded parts again must give back cert octet for octet.
    ASSERT_EQ(Der_Encode_COMMON_SIGNED_PACKET(packet->tbs, packet->signatureAlgorithm,
                                              packet->signature, again.get()),
              0u);
    EXPECT_EQ(bytes_of_buffer(*again), cert);
}

}  // namespace
