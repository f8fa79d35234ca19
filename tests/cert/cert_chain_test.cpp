// Certificate bundles (the SET and the PKCS #7 wrapping) and the two
// signature checks with a certificate's public key.
#include <gtest/gtest.h>

#include <string>

#include "cert/cert_calls.h"
#include "cert/cert_keys.h"
#include "core/element_list.h"
#include "core/test_support.h"
#include "request/request_fixtures.h"

namespace {

// Bundles do not parse what they carry, so small stand-ins show the order.
const Bytes kA = hex("3003020109");
const Bytes kB = hex("3003020101");  // would sort before A in a DER SET OF

// Bundles two encodings through Crypt_Gen_Cert_Chain into a 4100-byte guarded output. If the call
// does not return 0, the error stack is recorded with the failure. Only the bytes the call
// reported are returned.
Bytes chain(const Bytes& first, const Bytes& second) {
    Guarded<4100> out;
    uint32_t length = 0;
    EXPECT_EQ(Crypt_Gen_Cert_Chain(first.data(), size32(first), second.data(), size32(second),
                                   out.data(), &length),
              0u)
        << error_stack();
    EXPECT_TRUE(out.guard_intact());
    return out.prefix(length);
}

// Members appear in call order, not sorted, and an empty second slot gives a one-member set.
TEST(CertChain, SetKeepsTheOrderGiven) {
    EXPECT_EQ(to_hex(chain(kA, kB)),
              "310a"
              "3003020109"
              "3003020101");
    EXPECT_EQ(to_hex(chain(kB, kA)),
              "310a"
              "3003020101"
              "3003020109");
    EXPECT_EQ(to_hex(chain(kA, {})),
              "3105"
              "3003020109");
    // With the first slot empty the result is an empty set, even though the second slot holds a
    // value.
    EXPECT_EQ(to_hex(chain({}, kB)), "3100");
}

TEST(CertChain, SlotsHold2048Octets) {
    // 2048 octets fill a slot; two full slots make the largest output.
    Bytes full(2048, 0x00);
    // Only the first four octets are set; with the remaining 2044 zeros the input is exactly 2048
    // octets long.
    full[0] = 0x04;
    full[1] = 0x82;
    full[2] = 0x07;
    full[3] = 0xFC;
    const Bytes both = chain(full, full);
    // Two 2048-octet members plus a four-octet set header: 2 × 2048 + 4 = 4100, the full width of
    // the output.
    EXPECT_EQ(both.size(), 4100u);
    EXPECT_EQ(to_hex(Bytes(both.begin(), both.begin() + 4)), "31821000");

    // One octet over the slot limit is refused with result 1 before anything is written.
    Bytes tooLong(2049, 0x04);
    Guarded<4100> out;
    uint32_t length = 5;
    EXPECT_EQ(Crypt_Gen_Cert_Chain(kA.data(), size32(kA), tooLong.data(), size32(tooLong),
                                   out.data(), &length),
              1u);
    EXPECT_EQ(error_stack(), entry(321, 2, "certificate too long") + "\n");
    // The length output keeps its preset 5, and the output's first byte still holds the guard
    // fill.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(out.bytes[0], Guarded<4100>::kGuardByte);
}

// Crypt_Gen_Ie_Cert_Chain wraps a set made by chain in a PKCS #7 envelope.
TEST(CertChain, Pkcs7CarriesTheSet) {
    const Bytes set = chain(kA, kB);
    // The expected encoding is 49 octets, so the 61-byte output leaves room before its guard.
    Guarded<12 + 49> out;
    uint32_t length = 0;
    ASSERT_EQ(Crypt_Gen_Ie_Cert_Chain(set.data(), size32(set), out.data(), &length), 0u)
        << error_stack();
    EXPECT_TRUE(out.guard_intact());
    // ContentInfo { signedData, [0] { SignedData { 1, {}, { data }, [0] (A, B), {} } } }
    EXPECT_EQ(to_hex(out.prefix(length)),
              "302f"
              "06092a864886f70d010702"
              "a022"
              "3020"
              "020101"
              "3100"
              "300b06092a864886f70d010701"
              "a00a"
              "3003020109"
              "3003020101"
              "3100");

    // The set's first octet is replaced, so there must be one, with a length.
    uint32_t untouched = 7;
    // A one-octet input is refused with result 1 and leaves the length output at its preset 7.
    EXPECT_EQ(Crypt_Gen_Ie_Cert_Chain(set.data(), 1, out.data(), &untouched), 1u);
    EXPECT_EQ(error_stack(), entry(604, 3, "data length") + "\n");
    EXPECT_EQ(untouched, 7u);
}

using CertVerify = CertKeys;

// The certificate's body signed again with the key under SHA-1, in an
// envelope whose outer algorithm says sha1WithRSAEncryption; the body's own
// algorithm field stays as it was.
Bytes signed_again_with_sha1(const Bytes& certificate, const std::string& key) {
    // Splits the certificate's outer sequence into its elements; the head element is the signed
    // body.
    SequenceList parts;
    EXPECT_EQ(ASN1_Decode_Sequence(size32(certificate), certificate.data(), parts.out()), 0u);
    const Bytes body = bytes_of_buffer(parts.head()->element);
    uint8_t signature[128];
    uint32_t signatureLength = 0;
    // The signature covers only the body, so the body's algorithm field can disagree with the
    // envelope's.
    EXPECT_EQ(Crypt_Gen_Signature(3, key.c_str(), "", body.data(), size32(body), signature,
                                  &signatureLength),
              0u);
    return signed_envelope(body, kSha1WithRsa, Bytes(signature, signature + signatureLength));
}

// Crypt_Ver_Cert_ByRootCert returns 0 when the certificate's signature checks out under the second
// certificate's key, and 1 otherwise. The rows show that validity dates are not checked, and that
// a signature made again under SHA-1 verifies even when the body's algorithm says MD5.
TEST_F(CertVerify, SignatureUnderTheRootKey) {
    const Bytes root = issue(root_args());
    const Bytes leaf = issue(leaf_args());
    CertArgs expired = leaf_args();
    expired.notBefore = "19990101000000";
    expired.notAfter = "20000101000000";
    CertArgs md5 = leaf_args();
    md5.algorithm = 2;
    CertArgs md2 = leaf_args();
    md2.algorithm = 1;
    CertArgs byLeafKey = leaf_args();
    byLeafKey.keyReference = leafKey_;

    struct Row {
        const char* what;
        Bytes certificate;
        Bytes against;
        uint32_t expected;
    };
    Bytes changedBody = leaf;
    // Flipping the lowest bit of one octet is enough to make the signature check fail.
    changedBody[40] ^= 0x01;  // inside the issuer name of the body
    const Row rows[] = {
        {"self-signed root against itself", root, root, 0},
        {"leaf against its root", leaf, root, 0},
        {"expired leaf: validity is not checked", issue(expired), root, 0},
        {"MD5", issue(md5), root, 0},
        {"MD2", issue(md2), root, 0},
        {"body says MD5, outer algorithm and signature SHA-1",
         signed_again_with_sha1(issue(md5), rootKey_), root, 0},
        {"leaf against itself", leaf, leaf, 1},
        {"signed by another key", issue(byLeafKey), root, 1},
        {"one body octet changed", changedBody, root, 1},
        {"root that does not decode", leaf, hex("00"), 1},
        {"certificate that does not decode", hex("3000"), root, 1},
    };
    // SCOPED_TRACE labels any failing expectation with the row's description.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Crypt_Ver_Cert_ByRootCert(row.certificate.data(), size32(row.certificate),
                                            row.against.data(), size32(row.against)),
                  row.expected);
    }
}

// Signs the same three bytes once with the leaf's private key, then checks that signature against
// varied inputs through Crypt_Ver_Signature_ByCert.
TEST_F(CertVerify, SignatureByCertificate) {
    const Bytes leaf = issue(leaf_args());
    const Bytes data = hex("616263");
    uint8_t signature[128];
    uint32_t signatureLength = 0;
    ASSERT_EQ(Crypt_Gen_Signature(3, leafKey_.c_str(), "", data.data(), size32(data), signature,
                                  &signatureLength),
              0u);
    struct Row {
        const char* what;
        int32_t algorithm;
        Bytes certificate;
        Bytes data;
        uint32_t expected;
    };
    // The results tell a signature mismatch (2) apart from an algorithm or certificate that cannot
    // be used (3).
    const Row rows[] = {
        {"valid", 3, leaf, data, 0},
        {"other data", 3, leaf, hex("616264"), 2},
        {"unknown algorithm", 4, leaf, data, 3},
        {"one garbage octet for a certificate", 3, hex("ff"), data, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Crypt_Ver_Signature_ByCert(row.algorithm, row.certificate.data(),
                                             size32(row.certificate), row.data.data(),
                                             size32(row.data), signature, signatureLength),
                  row.expected);
    }
}

}  // namespace
