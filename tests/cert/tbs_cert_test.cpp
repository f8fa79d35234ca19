// The certificate body: caller record to DER and back, the scan of the
// optional elements, the limits of the fixed fields, and the signed
// certificate around the body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cert/cert_calls.h"
#include "cert/cert_keys.h"
#include "cert/x509_tbs_cert.h"
#include "core/element_list.h"
#include "core/test_support.h"

namespace {

// Deleter that releases a record with std::free. Every Record here is made with std::calloc, so
// records start zero-filled and are never passed to delete.
struct FreeRecord {
    void operator()(USER_X509_TBS_CERT* p) const { std::free(p); }
};
using Record = std::unique_ptr<USER_X509_TBS_CERT, FreeRecord>;

// Copies the text with its terminating NUL, so the field must hold at least text.size()+1 chars.
// For example, a fourteen-digit time takes 15.
void set_text(char* field, const std::string& text) {
    std::memcpy(field, text.c_str(), text.size() + 1);
}

// A small valid body: serial 01, sha1WithRSAEncryption, issuer CN=A,
// subject CN=B, a three-octet "key" under rsaEncryption.
Record small_record() {
    // calloc zeroes every field. All presence flags not set below start at 0, and every name slot
    // other than fields[4] is an empty string.
    Record r(static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT))));
    r->version = 2;
    r->versionPresent = 1;
    r->serialNumber.serial[0] = 0x01;
    r->serialNumber.serialLength = 1;
    r->signature.algorithm = kAlgSha1WithRsa;
    // parametersLength 2 with only the first octet set leaves the second at zero from calloc, so
    // the parameters are the octets 05 00, a DER NULL.
    r->signature.parameters[0] = 0x05;
    r->signature.parametersLength = 2;
    set_text(r->issuer.fields[4], "A");
    set_text(r->subject.fields[4], "B");
    // Caller times are fourteen digits with a four-digit year. The encoder picks the ASN.1 time
    // type from the year, as ValidityTypeFollowsTheYear shows.
    set_text(r->notBefore, "20250101000000");
    set_text(r->notAfter, "20350101000000");
    USER_X509_PUBLIC_KEY& key = r->subjectPublicKeyInfo;
    std::memcpy(key.publicKey, "\x01\x02\x03", 3);
    key.publicKeyLength = 3;
    key.algorithm.algorithm = kAlgRsaKey;
    key.algorithm.parameters[0] = 0x05;
    key.algorithm.parametersLength = 2;
    return r;
}

// The elements of a body's SEQUENCE, each as hex.
std::vector<std::string> elements_of(const Bytes& der) {
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void. On a failed decode the list stays empty, which the callers' size checks then catch.
    SequenceList list;
    EXPECT_EQ(ASN1_Decode_Sequence(size32(der), der.data(), list.out()), 0u);
    std::vector<std::string> out;
    // Walks the linked cells until next is null. Each cell's element holds the whole element, tag
    // and length included, so strings compare directly with the hand-made hex.
    for (const ASN1_SEQUENCE* cell = list.head(); cell; cell = cell->next)
        out.push_back(to_hex(bytes_of_buffer(cell->element)));
    return out;
}

// Sizes the output to kCertWorkBufferSize, lets the encoder report how many octets it wrote, then
// shrinks to that count. error_stack() is streamed so a failing encode shows why.
Bytes encode_body(const USER_X509_TBS_CERT& r) {
    Bytes out(kCertWorkBufferSize);
    u32 length = 0;
    EXPECT_EQ(c2d_USER_X509_TBS_CERT(&r, out.data(), &length), 0u) << error_stack();
    out.resize(length);
    return out;
}

TEST(TbsCertBody, VersionElement) {
    struct Row {
        u8 version;
        u8 present;
        const char* first;  // hex of the body's first element
    };
    // Versions 0, 1 and 2 each give their own first element. With the flag off, no version element
    // is written, and the first element is the serial, the same octets as kSerial.
    const Row rows[] = {
        {2, 1, "a003020102"}, {0, 1, "a003020100"}, {1, 1, "a003020101"}, {2, 0, "020101"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.version});
        Record r = small_record();
        r->version = row.version;
        r->versionPresent = row.present;
        const auto elements = elements_of(encode_body(*r));
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(elements[0], row.first);
        // Seven elements with a version: version, serial, algorithm, issuer, validity, subject and
        // key. Six without it.
        EXPECT_EQ(elements.size(), row.present ? 7u : 6u);
    }
    Record r = small_record();
    // Only 0, 1 and 2 are shown to encode, so 3 is refused. The sentinels 0xEE and 77 prove that
    // neither the output nor the length is touched on failure.
    r->version = 3;
    Bytes out(16, 0xEE);
    u32 length = 77;
    EXPECT_EQ(c2d_USER_X509_TBS_CERT(r.get(), out.data(), &length), 1u);
    // The stack lists the failing check first, then each caller outward: u2l_version, then
    // u2l_USER_X509_TBS_CERT.
    EXPECT_EQ(error_stack(), entry(319, 1, "version error") + "\n" + entry(313, 2, "u2l_version") +
                                 "\n" + entry(315, 2, "u2l_USER_X509_TBS_CERT") + "\n");
    EXPECT_EQ(out, Bytes(16, 0xEE));
    EXPECT_EQ(length, 77u);
}

TEST(TbsCertBody, ValidityTypeFollowsTheYear) {
    struct Row {
        const char* caller;
        u8 type;
        const char* encoded;
    };
    // The rows sit at the boundary. 2049 and 1950 go to UTCTime with the century dropped, while
    // 2050 goes to GeneralizedTime with all fourteen digits and a trailing Z.
    const Row rows[] = {{"20491231235959", kTimeUtc, "491231235959Z"},
                        {"20500101000000", kTimeGeneralized, "20500101000000Z"},
                        {"19500101000000", kTimeUtc, "500101000000Z"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caller);
        Record r = small_record();
        set_text(r->notBefore, row.caller);
        const Bytes der = encode_body(*r);
        X509_TBS_CERT body;
        // The body must be initialised before decoding and freed after. The same ini, decode, free
        // order is kept in every test that decodes a body.
        ini_X509_TBS_CERT(&body);
        ASSERT_EQ(Der_Decode_X509_Tbs_Cert(size32(der), der.data(), &body), 0u) << error_stack();
        EXPECT_EQ(body.validity.notBefore.timeType, row.type);
        EXPECT_STREQ(body.validity.notBefore.time, row.encoded);
        free_X509_TBS_CERT(&body);
        // And back to the caller's fourteen digits.
        Record back(static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT))));
        // Decoding straight to a caller record must restore the century dropped by UTCTime. For
        // example, 491231235959Z comes back as 20491231235959.
        ASSERT_EQ(d2c_USER_X509_TBS_CERT(der.data(), size32(der), back.get()), 0u) << error_stack();
        EXPECT_STREQ(back->notBefore, row.caller);
    }
}

TEST(TbsCertBody, DecodedTimesGetTheirCentury) {
    struct Row {
        u8 type;
        const char* time;
        const char* caller;
    };
    // Two-digit years 49 and below get 20, and 50 to 99 get 19. GeneralizedTime keeps its
    // four-digit year, and a fraction such as .5 is dropped, leaving fourteen digits.
    const Row rows[] = {{kTimeUtc, "491231235959Z", "20491231235959"},
                        {kTimeUtc, "500101000000Z", "19500101000000"},
                        {kTimeUtc, "990101000000Z", "19990101000000"},
                        {kTimeGeneralized, "20500101000000Z", "20500101000000"},
                        {kTimeGeneralized, "20500101000000.5Z", "20500101000000"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        X509_VALIDITY validity{};
        validity.notBefore.timeType = row.type;
        std::strcpy(validity.notBefore.time, row.time);
        // notAfter copies notBefore, so one row checks that both output strings go through the
        // same conversion.
        validity.notAfter = validity.notBefore;
        char notBefore[64], notAfter[64];
        ASSERT_EQ(l2u_X509_VALIDITY(&validity, notBefore, notAfter), 0u);
        EXPECT_STREQ(notBefore, row.caller);
        EXPECT_STREQ(notAfter, row.caller);
    }
}

// Hand-made elements of a body, for the decoder's view of the order.
const std::string kSerial = "020101";
const std::string kAlg = "300d06092a864886f70d0101050500";
const std::string kNameA13 = "300c310a30080603550403130141";
const std::string kValidity = "301e170d3235303130313030303030305a170d3335303130313030303030305a";
const std::string kSpki = "3013300d06092a864886f70d0101010500030200aa";
const std::string kIssuerId = "810200ff";
const std::string kSubjectId = "820200aa";
const std::string kExtensions = "a30530033001ff";

// Wraps the joined elements in a SEQUENCE with a short-form length below 128 and a 0x81 long form
// from 128 to 255. For example, 200 content octets give 30 81 c8. Contents stay at or under 255
// octets.
Bytes body_of(const std::vector<std::string>& parts) {
    std::string content;
    for (const auto& part : parts) content += part;
    Bytes inner = hex(content);
    Bytes der = {0x30};
    if (inner.size() >= 128) der.push_back(0x81);
    der.push_back(static_cast<u8>(inner.size()));
    der.insert(der.end(), inner.begin(), inner.end());
    return der;
}

TEST(TbsCertBody, OptionalElementsFollowTheScan) {
    struct Row {
        const char* what;
        std::vector<std::string> parts;
        u8 version, versionPresent, issuerId, subjectId, extensions;
    };
    const std::string& spki = kSpki;
    // The version row values follow the scan. Without a version element the body reports version 0
    // with versionPresent 0, and a01-style element a003020101 gives version 1.
    const std::vector<Row> rows = {
        {"no version", {kSerial, kAlg, kNameA13, kValidity, kNameA13, spki}, 0, 0, 0, 0, 0},
        {"extensions right after the key",
         {"a003020102", kSerial, kAlg, kNameA13, kValidity, kNameA13, spki, kExtensions},
         2,
         1,
         0,
         0,
         1},
        {"both identifiers and extensions",
         {"a003020101", kSerial, kAlg, kNameA13, kValidity, kNameA13, spki, kIssuerId, kSubjectId,
          kExtensions},
         1,
         1,
         1,
         1,
         1},
        {"elements after the last optional one are ignored",
         {kSerial, kAlg, kNameA13, kValidity, kNameA13, spki, kSubjectId, "0500"},
         0,
         0,
         0,
         1,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes der = body_of(row.parts);
        X509_TBS_CERT body;
        ini_X509_TBS_CERT(&body);
        ASSERT_EQ(Der_Decode_X509_Tbs_Cert(size32(der), der.data(), &body), 0u) << error_stack();
        EXPECT_EQ(body.version, row.version);
        EXPECT_EQ(body.versionPresent, row.versionPresent);
        EXPECT_EQ(body.issuerUniqueIDPresent, row.issuerId);
        EXPECT_EQ(body.subjectUniqueIDPresent, row.subjectId);
        EXPECT_EQ(body.extensionsPresent, row.extensions);
        if (row.extensions) {
            // The extensions buffer keeps the whole tagged element, so it equals kExtensions octet
            // for octet.
            EXPECT_EQ(to_hex(bytes_of_buffer(body.extensions)), kExtensions);
        }
        if (row.issuerId) {
            EXPECT_EQ(body.issuerUniqueID.length, 1u);
            EXPECT_EQ(body.issuerUniqueID.data[0], 0xFF);
        }
        if (row.subjectId) {
            EXPECT_EQ(body.subjectUniqueID.length, 1u);
            EXPECT_EQ(body.subjectUniqueID.data[0], 0xAA);
        }
        free_X509_TBS_CERT(&body);
    }
}

TEST(TbsCertBody, MissingElementsAreNamedByPosition) {
    const std::string& spki = kSpki;
    const std::vector<std::string> all = {kSerial, kAlg, kNameA13, kValidity, kNameA13, spki};
    // Each position of the first absent element gets its own code, from 6 for a missing serial to
    // 16 for a missing key.
    const int missingErr[] = {6, 8, 10, 12, 14, 16};
    for (size_t kept = 0; kept < all.size(); ++kept) {
        SCOPED_TRACE(kept);
        std::vector<std::string> parts = {"a003020102"};
        // A body with the version plus the first kept elements, so kept 0 leaves only the version
        // and kept 5 drops just the key. The cast gives the iterator offset a signed type.
        parts.insert(parts.end(), all.begin(), all.begin() + static_cast<long>(kept));
        const Bytes der = body_of(parts);
        X509_TBS_CERT body;
        ini_X509_TBS_CERT(&body);
        EXPECT_EQ(Der_Decode_X509_Tbs_Cert(size32(der), der.data(), &body), 1u);
        EXPECT_EQ(error_stack(), entry(221, missingErr[kept], " ") + "\n");
        // A failed decoding leaves the body empty.
        EXPECT_EQ(body.serialNumber.data, nullptr);
        EXPECT_EQ(body.issuer, nullptr);
    }
    // An empty SEQUENCE fails inside the scan itself, before any per-element check. The stack
    // shows the null pointer first, then Scan_X509_Tbs_Cert.
    const Bytes empty = hex("3000");
    X509_TBS_CERT body;
    ini_X509_TBS_CERT(&body);
    EXPECT_EQ(Der_Decode_X509_Tbs_Cert(2, empty.data(), &body), 1u);
    EXPECT_EQ(error_stack(),
              entry(220, 1, "p==NULL") + "\n" + entry(221, 3, "Scan_X509_Tbs_Cert") + "\n");
}

TEST(TbsCertBody, VersionWithoutContentIsRefused) {
    const std::string& spki = kSpki;
    // A version element whose inner INTEGER has no content octets. The rest of the body is
    // complete, so the failure can only come from the version decoder.
    const Bytes der = body_of({"a0020200", kSerial, kAlg, kNameA13, kValidity, kNameA13, spki});
    X509_TBS_CERT body;
    ini_X509_TBS_CERT(&body);
    EXPECT_EQ(Der_Decode_X509_Tbs_Cert(size32(der), der.data(), &body), 1u);
    EXPECT_EQ(first_error(), entry(221, 5, "Der_Decode_Version"));
}

TEST(TbsCertBody, FieldLimits) {
    // Decoded public keys: the field holds 1024 octets, 1023 are accepted.
    for (const u32 length : {1023u, 1024u}) {
        SCOPED_TRACE(length);
        X509_PUBLIC_KEY key{};
        Bytes octets(length, 0x42);
        // The key borrows octets and is not freed. octets outlives the call within each loop pass.
        key.subjectPublicKey = {length, octets.data()};
        key.algorithm.algorithm.id = kOidRsaEncryption;
        USER_X509_PUBLIC_KEY user{};
        const u32 result = l2u_subjectPublickeyInfo(&key, &user);
        if (length == 1023) {
            EXPECT_EQ(result, 0u) << error_stack();
            EXPECT_EQ(user.publicKeyLength, 1023);
            // The decoded OID kOidRsaEncryption is mapped to the caller's code kAlgRsaKey.
            EXPECT_EQ(user.algorithm.algorithm, kAlgRsaKey);
        } else {
            EXPECT_EQ(result, 1u);
            EXPECT_EQ(error_stack(), entry(310, 1, "subject public key too long") + "\n");
        }
    }
    // Decoded unique identifiers: 127 octets accepted, 128 refused.
    for (const u32 length : {127u, 128u}) {
        SCOPED_TRACE(length);
        Bytes octets(length, 0x17);
        const BIT_DATA_BUFFER id{length, 0, octets.data()};
        USER_UNIQUE_ID user{};
        const u32 result = l2u_certUniqueID(&id, &user);
        // Only 128 is refused. On success the caller length equals the decoded octet count.
        EXPECT_EQ(result, length == 128 ? 1u : 0u);
        if (result == 0) {
            EXPECT_EQ(user.length, 127);
        }
        if (result == 1) {
            EXPECT_EQ(error_stack(), entry(312, 1, "UniqueID too long") + "\n");
        }
    }
    // Caller lengths beyond their fields are refused before anything is read.
    USER_X509_PUBLIC_KEY key{};
    // Only the length is set, and the key octets stay zero. Refusal depends on the length alone.
    key.publicKeyLength = 1025;
    X509_PUBLIC_KEY internal{};
    EXPECT_EQ(u2l_subjectPublicKeyInfo(&key, &internal), 1u);
    EXPECT_EQ(first_error(), entry(309, 1, "subject public key too long"));
    USER_UNIQUE_ID id{};
    id.length = 129;
    BIT_DATA_BUFFER bits{};
    EXPECT_EQ(u2l_certUniqueID(&id, &bits), 1u);
    EXPECT_EQ(first_error(), entry(311, 2, "UniqueID too long"));
}

TEST(TbsCertBody, UniqueIdentifiersRoundTrip) {
    Record r = small_record();
    r->issuerUniqueIDPresent = 1;
    r->issuerUniqueID.octets[0] = 0xFF;
    r->issuerUniqueID.length = 1;
    r->subjectUniqueIDPresent = 1;
    r->subjectUniqueID.octets[0] = 0x12;
    r->subjectUniqueID.octets[1] = 0x34;
    r->subjectUniqueID.length = 2;
    // Each identifier is written as a bit string with a leading zero octet. The two octets 12 34
    // become content 00 12 34 with length 3, after the seven base elements.
    const Bytes der = encode_body(*r);
    const auto elements = elements_of(der);
    ASSERT_EQ(elements.size(), 9u);
    EXPECT_EQ(elements[7], "810200ff");
    EXPECT_EQ(elements[8], "8203001234");
    Record back(static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT))));
    ASSERT_EQ(d2c_USER_X509_TBS_CERT(der.data(), size32(der), back.get()), 0u) << error_stack();
    EXPECT_EQ(back->issuerUniqueIDPresent, 1);
    EXPECT_EQ(back->subjectUniqueID.length, 2);
    EXPECT_EQ(back->subjectUniqueID.octets[1], 0x34);
    // The version comes back as 2 even though the flag stays 0.
    EXPECT_EQ(back->version, 2);
    EXPECT_EQ(back->versionPresent, 0);  // the decoded record does not carry it
    EXPECT_STREQ(back->subject.fields[4], "B");
}

TEST(TbsCertBody, ExtensionsFlagWithoutAnExtensionFails) {
    Record r = small_record();
    // The flag is set with no extension data. Encoding then fails in u2l_CERT_EXTN_INFO. find is
    // used because the stack holds further caller entries around it.
    r->extensionsPresent = 1;
    Bytes out(16);
    u32 length = 0;
    EXPECT_EQ(c2d_USER_X509_TBS_CERT(r.get(), out.data(), &length), 1u);
    EXPECT_NE(error_stack().find(entry(313, 11, "u2l_CERT_EXTN_INFO")), std::string::npos)
        << error_stack();
}

TEST(TbsCertBody, BodyLongerThanTheWorkBufferIsRefused) {
    // Thirty-two name fields of 255 characters make a body of about 8.6 KB.
    Record r = small_record();
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        std::memset(r->issuer.fields[i], 'I', 255);
        std::memset(r->subject.fields[i], 'S', 255);
    }
    // The output buffer is larger than the work buffer, so the refusal comes from the encoder's
    // own limit rather than the caller's space. The output and the length 5 stay untouched.
    Bytes out(kCertWorkBufferSize + 16, 0xEE);
    u32 length = 5;
    EXPECT_EQ(c2d_USER_X509_TBS_CERT(r.get(), out.data(), &length), 1u);
    EXPECT_EQ(first_error(), entry(315, 4, "body too long"));
    EXPECT_EQ(out, Bytes(kCertWorkBufferSize + 16, 0xEE));
    EXPECT_EQ(length, 5u);
}

// The fixture supplies rootKey_, rootPublic_ and dir_. sign() builds an outer algorithm with NULL
// parameters and signs the record under rootKey_.
class SignedCertificate : public CertKeys {
protected:
    static Bytes sign(const USER_X509_TBS_CERT& r, u16 outerAlgorithm) {
        USER_X509_ALG_ID alg{};
        alg.algorithm = outerAlgorithm;
        alg.parameters[0] = 0x05;
        alg.parametersLength = 2;
        USER_KEY_REFERENCE key{};
        // strcpy needs rootKey_ to fit in keyReference with its NUL.
        std::strcpy(key.keyReference, rootKey_.c_str());
        Bytes out(kCertWorkBufferSize);
        u32 length = 0;
        EXPECT_EQ(c2d_USER_X509_CERT(&r, &alg, &key, out.data(), &length), 0u) << error_stack();
        out.resize(length);
        return out;
    }
};

TEST_F(SignedCertificate, EnvelopeCarriesTheBodyAndTheArgumentsAlgorithm) {
    Record r = small_record();
    // The body field differs from the outer algorithm. The checks below show the body is encoded
    // as given, while signing and verification use only the argument.
    r->signature.algorithm = kAlgRsaKey;  // the body's own field is not used for signing
    const Bytes certificate = sign(*r, kAlgMd5WithRsa);
    const Bytes body = encode_body(*r);

    COMMON_SIGNED_PACKET packet{};
    ASSERT_EQ(Der_Decode_COMMON_SIGNED_PACKET(size32(certificate), certificate.data(), &packet),
              0u);
    // The signed envelope carries exactly the octets c2d_USER_X509_TBS_CERT produces for the same
    // record. That is why the signature can be verified over encode_body's output.
    EXPECT_EQ(bytes_of_buffer(packet.tbs), body);
    EXPECT_EQ(packet.signature.length, 128u);
    EXPECT_EQ(
        Crypt_Ver_Signature(kAlgMd5WithRsa, rootPublic_.data(), size32(rootPublic_), body.data(),
                            size32(body), packet.signature.data, packet.signature.length),
        0u);

    Record back(static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT))));
    USER_X509_ALG_ID outer{};
    // The guarded buffer detects any write past kCertSignatureSize octets.
    Guarded<kCertSignatureSize> signature;
    u32 signatureLength = 0;
    ASSERT_EQ(d2c_USER_X509_CERT(certificate.data(), size32(certificate), back.get(), &outer,
                                 signature.data(), &signatureLength),
              0u)
        << error_stack();
    EXPECT_EQ(outer.algorithm, kAlgMd5WithRsa);
    EXPECT_EQ(back->signature.algorithm, kAlgRsaKey);
    // The signature comes back without the BIT STRING's unused-bits octet.
    EXPECT_EQ(signatureLength, 128u);
    EXPECT_EQ(signature.prefix(128), bytes_of_buffer(packet.signature));
    EXPECT_TRUE(signature.guard_intact());
    free_COMMON_SIGNED_PACKET(&packet);

    // A wrong signature still decodes: decoding checks nothing.
    Bytes tampered = certificate;
    // Flips the low bit of the last signature octet. The envelope's structure is unchanged, so
    // only a signature check could notice.
    tampered[tampered.size() - 1] ^= 0x01;
    EXPECT_EQ(d2c_USER_X509_CERT(tampered.data(), size32(tampered), back.get(), &outer,
                                 signature.data(), &signatureLength),
              0u);
}

TEST_F(SignedCertificate, SignatureWidthAndKeyReferenceAreBounded) {
    Record r = small_record();
    const Bytes certificate = sign(*r, kAlgSha1WithRsa);
    COMMON_SIGNED_PACKET packet{};
    ASSERT_EQ(Der_Decode_COMMON_SIGNED_PACKET(size32(certificate), certificate.data(), &packet),
              0u);
    for (const u32 length : {512u, 513u}) {
        SCOPED_TRACE(length);
        Bytes long_signature(length, 0x5A);
        ScopedBuffer rebuilt;
        // Rebuilds the envelope around the original body and algorithm with a signature of the
        // chosen width. This isolates the decoder's signature limit.
        ASSERT_EQ(Der_Encode_COMMON_SIGNED_PACKET(packet.tbs, packet.signatureAlgorithm,
                                                  {length, long_signature.data()}, rebuilt.get()),
                  0u);
        Record back(static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT))));
        USER_X509_ALG_ID outer{};
        Guarded<kCertSignatureSize> signature;
        u32 signatureLength = 0;
        const u32 result = d2c_USER_X509_CERT(rebuilt.data(), rebuilt.length(), back.get(), &outer,
                                              signature.data(), &signatureLength);
        EXPECT_TRUE(signature.guard_intact());
        // 512 octets fit, and 513 is refused without writing past the guard. signatureLength stays
        // 0 on refusal.
        if (length == 512) {
            EXPECT_EQ(result, 0u) << error_stack();
            EXPECT_EQ(signatureLength, 512u);
        } else {
            EXPECT_EQ(result, 1u);
            EXPECT_EQ(error_stack(), entry(318, 3, "signature too long") + "\n");
            EXPECT_EQ(signatureLength, 0u);
        }
    }
    free_COMMON_SIGNED_PACKET(&packet);

    USER_X509_ALG_ID alg{};
    alg.algorithm = kAlgSha1WithRsa;
    USER_KEY_REFERENCE key{};
    // A key reference with no terminator is refused with "key reference too long" before any
    // signing. The output stays all 0xEE.
    std::memset(key.keyReference, 'k', sizeof key.keyReference);  // no NUL in the field
    Bytes out(16, 0xEE);
    u32 length = 9;
    EXPECT_EQ(c2d_USER_X509_CERT(r.get(), &alg, &key, out.data(), &length), 1u);
    EXPECT_EQ(error_stack(), entry(317, 8, "key reference too long") + "\n");
    EXPECT_EQ(out, Bytes(16, 0xEE));
}

TEST_F(SignedCertificate, SigningFailureIsReported) {
    Record r = small_record();
    USER_X509_ALG_ID alg{};
    // A key algorithm cannot sign, so Crypt_Gen_Signature fails and nothing is written to out.
    alg.algorithm = kAlgRsaKey;  // not a signature algorithm
    USER_KEY_REFERENCE key{};
    std::strcpy(key.keyReference, rootKey_.c_str());
    Bytes out(16, 0xEE);
    u32 length = 9;
    EXPECT_EQ(c2d_USER_X509_CERT(r.get(), &alg, &key, out.data(), &length), 1u);
    EXPECT_EQ(first_error(), entry(317, 3, "Crypt_Gen_Signature"));
    EXPECT_EQ(out, Bytes(16, 0xEE));
    // A reference to a missing key file also fails in Crypt_Gen_Signature. find is used because
    // that entry sits among others in the stack.
    std::strcpy(key.keyReference, (dir_ + "/no-such.key").c_str());
    alg.algorithm = kAlgSha1WithRsa;
    EXPECT_EQ(c2d_USER_X509_CERT(r.get(), &alg, &key, out.data(), &length), 1u);
    EXPECT_NE(error_stack().find(entry(317, 3, "Crypt_Gen_Signature")), std::string::npos);
}

}  // namespace
