// The certificate exports: issuing through Crypt_Encode_Cert and reading back
// through Crypt_Decode_Cert, the single items of Crypt_Get_Char_Info_FromCert
// and the public key of Crypt_Get_PubKey_FromCert. Every decoding checks the
// guard bytes behind its outputs.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cert/cert_calls.h"
#include "cert/cert_keys.h"
#include "cert/x509_tbs_cert.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/test_support.h"

namespace {

// Extension bits of the interface.
constexpr uint32_t kAki = 0x001, kKeyUsage = 0x002, kPkup = 0x004, kPolicies = 0x008,
                   kBasic = 0x010, kNetscape = 0x040, kHashedRoot = 0x080, kSetType = 0x100;

const Bytes kPolicyA = hex("2a0304");               // 1.2.3.4
const Bytes kPolicyB = hex("2b0601040186 8d1f01");  // 1.3.6.1.4.1.99999.1
const Bytes kRootDigest = hex("00112233445566778899aabbccddeeff01234567");

using CertFunctions = CertKeys;

// AlgorithmIdentifiers are read back only with their parameters.
void set_null_parameters(USER_X509_ALG_ID& alg) {
    alg.parameters[0] = 0x05;
    alg.parameters[1] = 0x00;
    alg.parametersLength = 2;
}

// A certificate signed with the root key from a record the test fills
// itself, for bodies Crypt_Encode_Cert cannot make.
Bytes certificate_from_record(const std::string& rootKey, const Bytes& publicKey,
                              void (*change)(USER_X509_TBS_CERT&)) {
    auto* r = static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT)));
    std::unique_ptr<USER_X509_TBS_CERT, decltype(&std::free)> owner(r, &std::free);
    r->version = 2;
    r->versionPresent = 1;
    r->serialNumber.serial[0] = 7;
    r->serialNumber.serialLength = 1;
    r->signature.algorithm = kAlgSha1WithRsa;
    set_null_parameters(r->signature);
    std::strcpy(r->issuer.fields[4], "Root");
    std::strcpy(r->subject.fields[4], "Leaf");
    std::strcpy(r->notBefore, "20250101000000");
    std::strcpy(r->notAfter, "20260101000000");
    std::memcpy(r->subjectPublicKeyInfo.publicKey, publicKey.data(), publicKey.size());
    r->subjectPublicKeyInfo.publicKeyLength = static_cast<u16>(publicKey.size());
    r->subjectPublicKeyInfo.algorithm.algorithm = kAlgRsaKey;
    set_null_parameters(r->subjectPublicKeyInfo.algorithm);
    change(*r);
    USER_X509_ALG_ID alg{};
    alg.algorithm = kAlgSha1WithRsa;
    set_null_parameters(alg);
    USER_KEY_REFERENCE key{};
    std::strcpy(key.keyReference, rootKey.c_str());
    Bytes certificate(PKINOVA_CERT_SIZE);
    uint32_t length = 0;
    EXPECT_EQ(c2d_USER_X509_CERT(r, &alg, &key, certificate.data(), &length), 0u) << error_stack();
    certificate.resize(length);
    return certificate;
}

// The body's elements, as hex, for looking at what was written.
std::vector<std::string> body_elements(const Bytes& certificate) {
    COMMON_SIGNED_PACKET packet{};
    EXPECT_EQ(Der_Decode_COMMON_SIGNED_PACKET(size32(certificate), certificate.data(), &packet),
              0u);
    SequenceList list;
    EXPECT_EQ(ASN1_Decode_Sequence(packet.tbs.length, packet.tbs.data, list.out()), 0u);
    std::vector<std::string> out;
    for (const ASN1_SEQUENCE* cell = list.head(); cell; cell = cell->next)
        out.push_back(to_hex(bytes_of_buffer(cell->element)));
    free_COMMON_SIGNED_PACKET(&packet);
    return out;
}

// The OID content octets, in hex, of every extension of the certificate that
// carries the BOOLEAN TRUE, in the order they stand.
std::vector<std::string> critical_extensions(const Bytes& certificate) {
    const Bytes field = hex(body_elements(certificate).back());
    DATA_BUFFER list{0, nullptr};
    u8 tag = 0;
    EXPECT_EQ(ASN1_Decode_Explicit_Tag(size32(field), field.data(), &list, &tag), 0u);
    SequenceList extensions;
    EXPECT_EQ(ASN1_Decode_Sequence(list.length, list.data, extensions.out()), 0u);
    free_DATA_BUFFER(&list);
    std::vector<std::string> critical;
    for (const ASN1_SEQUENCE* extension = extensions.head(); extension;
         extension = extension->next) {
        SequenceList items;
        EXPECT_EQ(
            ASN1_Decode_Sequence(extension->element.length, extension->element.data, items.out()),
            0u);
        const std::string oid = to_hex(bytes_of_buffer(items.head()->element));
        if (to_hex(bytes_of_buffer(items.head()->next->element)) == "0101ff")
            critical.push_back(oid.substr(4));  // after 06 and the length octet
    }
    return critical;
}

TEST_F(CertFunctions, EveryFieldAndExtensionRoundTrips) {
    CertArgs a = leaf_args();
    a.serial = hex("00c0ffee");
    a.issuer[kEmail] = "ca@quorvane.example";
    a.subject[kOU] = "Sales";
    a.subject[kL] = "Hangzhou";
    a.subject[kTitle] = "Engineer";
    a.extensions = kKeyUsage | kPkup | kPolicies | kBasic | kNetscape | kHashedRoot | kSetType;
    a.critical = kKeyUsage | kBasic;
    a.keyUsage = 0x1A1;  // digitalSignature, keyCertSign, encipherOnly, decipherOnly
    a.pkupNotBefore = "20250101000000";
    a.pkupNotAfter = "20260101000000";
    a.policies[0] = {kPolicyA, "http://cps.quorvane.example/a"};
    a.policies[1] = {kPolicyB, ""};
    a.cA = 1;
    a.pathLength = 3;
    a.netscapeCertType = 0x03;  // sslClient, sslServer
    a.setCertType = 0x201;      // card, acq
    a.hashedRootKey = kRootDigest;
    const Bytes certificate = issue(a);
    ASSERT_FALSE(certificate.empty());

    DecodedCert d;
    ASSERT_EQ(decode_cert(certificate, d), 0u) << error_stack();
    EXPECT_TRUE(d.guards_intact());
    EXPECT_EQ(d.version, 2u);
    // One leading zero octet of the INTEGER is dropped when reading.
    EXPECT_EQ(d.serial.prefix(d.serialLength), hex("c0ffee"));
    EXPECT_EQ(d.algorithm, 3u);
    EXPECT_EQ(d.parameters.prefix(d.parametersLength), hex("0500"));
    for (int f = 0; f < 16; ++f) {
        EXPECT_EQ(d.issuer[f].str(), a.issuer[f]) << f;
        EXPECT_EQ(d.subject[f].str(), a.subject[f]) << f;
    }
    EXPECT_EQ(d.notBefore.str(), a.notBefore);
    EXPECT_EQ(d.notAfter.str(), a.notAfter);
    EXPECT_EQ(d.publicKey.prefix(d.publicKeyLength), a.publicKey);
    EXPECT_EQ(d.issuerUniqueIdLength, 0u);
    EXPECT_EQ(d.subjectUniqueIdLength, 0u);
    EXPECT_EQ(d.signatureLength, 128u);
    EXPECT_EQ(d.extensions, a.extensions);
    EXPECT_EQ(d.critical, a.critical);
    EXPECT_EQ(d.keyUsage, 0x1A1u);
    EXPECT_EQ(d.pkupNotBefore.str(), "20250101000000Z");
    EXPECT_EQ(d.pkupNotAfter.str(), "20260101000000Z");
    EXPECT_EQ(d.policies[0].oid.prefix(d.policies[0].oidLength), kPolicyA);
    EXPECT_EQ(d.policies[0].cps.str(), "http://cps.quorvane.example/a");
    EXPECT_EQ(d.policies[1].oid.prefix(d.policies[1].oidLength), kPolicyB);
    EXPECT_EQ(d.policies[1].cps.str(), "");
    EXPECT_EQ(d.policies[2].oidLength, 0u);
    EXPECT_EQ(d.policies[3].oidLength, 0u);
    EXPECT_EQ(d.cA, 1u);
    EXPECT_EQ(d.pathLength, 3);
    EXPECT_EQ(d.netscapeCertType, 0x03u);
    EXPECT_EQ(d.setCertType, 0x201u);
    EXPECT_EQ(d.hashedRootKey.prefix(d.hashedRootKeyLength), kRootDigest);
    EXPECT_EQ(d.reservedText.str(), "");
    EXPECT_EQ(d.privateExtensions.count, 0u);
    // The authority key identifier was not asked for and is not there.
    EXPECT_EQ(d.akiSerialLength, kUntouched);
}

TEST_F(CertFunctions, ExtensionSetShapesTheBody) {
    // No extension: no [3] field, and the version is still written.
    CertArgs a = leaf_args();
    auto elements = body_elements(issue(a));
    ASSERT_EQ(elements.size(), 7u);
    EXPECT_EQ(elements[0], "a003020102");
    EXPECT_NE(elements.back().substr(0, 2), "a3");

    // Version 0 is written explicitly too.
    a.version = 0;
    elements = body_elements(issue(a));
    EXPECT_EQ(elements[0], "a003020100");

    // The authority key identifier is never written: alone it leaves nothing.
    a = leaf_args();
    a.extensions = kAki;
    a.akiIssuer = a.issuer;
    a.akiSerial = hex("01");
    Bytes out(PKINOVA_CERT_SIZE, 0xEE);
    uint32_t length = 3;
    EXPECT_EQ(encode_cert(a, out.data(), &length), 1u);
    EXPECT_NE(error_stack().find("no extension"), std::string::npos) << error_stack();
    EXPECT_EQ(out, Bytes(PKINOVA_CERT_SIZE, 0xEE));
    EXPECT_EQ(length, 3u);

    // 0x020 names no extension: alone, set and critical, it writes exactly
    // what an empty set writes.
    CertArgs meaningless = leaf_args();
    meaningless.extensions = 0x020;
    meaningless.critical = 0x020;
    EXPECT_EQ(to_hex(issue(meaningless)), to_hex(issue(leaf_args())));

    // Beside keyUsage, only keyUsage is written.
    a.extensions = kAki | kKeyUsage;
    a.keyUsage = 0x01;
    const Bytes certificate = issue(a);
    DecodedCert d;
    ASSERT_EQ(decode_cert(certificate, d), 0u) << error_stack();
    EXPECT_EQ(d.extensions, kKeyUsage);
    elements = body_elements(certificate);
    // [3] { SEQUENCE { Extension { 2.5.29.15, OCTET STRING { 03 02 07 80 } } } }
    EXPECT_EQ(elements.back(),
              "a30f300d300b0603551d0f0404030207"
              "80");
}

// One critical flag at a time, with every extension written: the flag lands
// on its own extension alone, and decoding hands back that bit alone.
TEST_F(CertFunctions, EachCriticalBitMarksItsOwnExtension) {
    constexpr uint32_t kSubjectKeyId = 0x200, kAuthorityKeyIdOfSigner = 0x400;
    const struct {
        uint32_t bit;
        const char* oid;
        uint32_t decoded;  // the bit decoding reports
    } rows[] = {
        {kKeyUsage, "551d0f", kKeyUsage},
        {kPkup, "551d10", kPkup},
        {kPolicies, "551d20", kPolicies},
        {kBasic, "551d13", kBasic},
        {kNetscape, "6086480186f8420101", kNetscape},
        {kHashedRoot, "672a0700", kHashedRoot},
        {kSetType, "672a0701", kSetType},
        // The subject key identifier is not handed out; the signer's authority
        // key identifier comes back as the authority key identifier.
        {kSubjectKeyId, "551d0e", 0},
        {kAuthorityKeyIdOfSigner, "551d23", kAki},
    };
    CertArgs a = leaf_args();
    a.extensions = kKeyUsage | kPkup | kPolicies | kBasic | kNetscape | kHashedRoot | kSetType |
                   kSubjectKeyId | kAuthorityKeyIdOfSigner;
    a.keyUsage = 0x01;
    a.pkupNotBefore = "20250101000000";
    a.policies[0] = {kPolicyA, ""};
    a.cA = 1;
    a.netscapeCertType = 0x01;
    a.setCertType = 0x01;
    a.hashedRootKey = kRootDigest;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.oid);
        a.critical = row.bit;
        const Bytes certificate = issue(a);
        ASSERT_FALSE(certificate.empty());
        EXPECT_EQ(critical_extensions(certificate), std::vector<std::string>{row.oid});
        DecodedCert d;
        ASSERT_EQ(decode_cert(certificate, d), 0u) << error_stack();
        EXPECT_EQ(d.extensions, kKeyUsage | kPkup | kPolicies | kBasic | kNetscape | kHashedRoot |
                                    kSetType | kAki);
        EXPECT_EQ(d.critical, row.decoded);
    }
}

TEST_F(CertFunctions, PoliciesTakeTheFirstGroupsInOrder) {
    CertArgs a = leaf_args();
    a.extensions = kPolicies;
    a.policies[1] = {kPolicyB, "http://cps"};
    Bytes out(PKINOVA_CERT_SIZE, 0xEE);
    uint32_t length = 3;
    EXPECT_EQ(encode_cert(a, out.data(), &length), 1u) << "a gap before policy 2";
    EXPECT_EQ(out, Bytes(PKINOVA_CERT_SIZE, 0xEE));

    a.policies[0] = {kPolicyA, ""};
    const Bytes certificate = issue(a);
    const auto elements = body_elements(certificate);
    DecodedCert d;
    ASSERT_EQ(decode_cert(certificate, d), 0u) << error_stack();
    EXPECT_EQ(d.policies[0].oid.prefix(d.policies[0].oidLength), kPolicyA);
    EXPECT_EQ(d.policies[0].cps.str(), "");
    EXPECT_EQ(d.policies[1].oid.prefix(d.policies[1].oidLength), kPolicyB);
    EXPECT_EQ(d.policies[1].cps.str(), "http://cps");
    // The second PolicyInformation carries the CPS qualifier 1.3.6.1.5.5.7.2.1.
    EXPECT_NE(elements.back().find("06082b06010505070201160a687474703a2f2f637073"),
              std::string::npos);
}

TEST_F(CertFunctions, DecodedExtensionDetails) {
    struct Row {
        const char* what;
        uint32_t extensions;
        int32_t pathLength;
        std::string pkupNotBefore, pkupNotAfter;
        int32_t expectPath;
        const char* expectBefore;
        const char* expectAfter;
    };
    const Row rows[] = {
        {"no path length", kBasic, -1, "", "", -1, "", ""},
        {"path length 0", kBasic, 0, "", "", 0, "", ""},
        {"usage period start only", kPkup, -1, "20250101000000", "", 0, "20250101000000Z", ""},
        {"usage period end only", kPkup, -1, "", "20300101000000", 0, "", "20300101000000Z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CertArgs a = leaf_args();
        a.extensions = row.extensions;
        a.cA = 1;
        a.pathLength = row.pathLength;
        a.pkupNotBefore = row.pkupNotBefore;
        a.pkupNotAfter = row.pkupNotAfter;
        DecodedCert d;
        ASSERT_EQ(decode_cert(issue(a), d), 0u) << error_stack();
        EXPECT_TRUE(d.guards_intact());
        EXPECT_EQ(d.extensions, row.extensions);
        if (row.extensions == kBasic) {
            EXPECT_EQ(d.pathLength, row.expectPath);
            EXPECT_EQ(d.cA, 1u);
            // The period's results were not written, beyond the emptying on entry.
            EXPECT_EQ(d.pkupNotBefore.str(), "");
            EXPECT_EQ(d.keyUsage, kUntouched);
        } else {
            EXPECT_EQ(d.pkupNotBefore.str(), row.expectBefore);
            EXPECT_EQ(d.pkupNotAfter.str(), row.expectAfter);
            EXPECT_EQ(d.pathLength, static_cast<int32_t>(kUntouched));
            EXPECT_EQ(d.cA, kUntouched);
        }
    }
}

TEST_F(CertFunctions, ArgumentsBeyondTheirFieldsAreRefused) {
    struct Row {
        const char* what;
        void (*change)(CertArgs&);
        int errNo;
    };
    const Row rows[] = {
        {"serial of 129 octets", [](CertArgs& a) { a.serial = Bytes(129, 1); }, 1},
        {"parameters of 1025 octets", [](CertArgs& a) { a.parameters = Bytes(1025, 5); }, 2},
        {"issuer field of 256", [](CertArgs& a) { a.issuer[kCN] = std::string(256, 'x'); }, 3},
        {"notAfter of 64", [](CertArgs& a) { a.notAfter = std::string(64, '2'); }, 4},
        {"subject field of 256", [](CertArgs& a) { a.subject[15] = std::string(256, 'x'); }, 5},
        {"public key of 1025", [](CertArgs& a) { a.publicKey = Bytes(1025, 1); }, 6},
        {"authority serial of 129",
         [](CertArgs& a) {
             a.extensions = kAki | kKeyUsage;
             a.keyUsage = 1;
             a.akiSerial = Bytes(129, 1);
         },
         8},
        {"policy OID of 33",
         [](CertArgs& a) {
             a.extensions = kPolicies;
             a.policies[0] = {Bytes(33, 0x2a), ""};
         },
         9},
        {"CPS of 256",
         [](CertArgs& a) {
             a.extensions = kPolicies;
             a.policies[0] = {kPolicyA, std::string(256, 'c')};
         },
         10},
        {"usage period text of 31",
         [](CertArgs& a) {
             a.extensions = kPkup;
             a.pkupNotBefore = std::string(31, '2');
         },
         11},
        {"hashed root key of 65",
         [](CertArgs& a) {
             a.extensions = kHashedRoot;
             a.hashedRootKey = Bytes(65, 1);
         },
         12},
        {"key reference of 128", [](CertArgs& a) { a.keyReference = std::string(128, 'k'); }, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CertArgs a = leaf_args();
        row.change(a);
        Bytes out(PKINOVA_CERT_SIZE, 0xEE);
        uint32_t length = 3;
        EXPECT_EQ(encode_cert(a, out.data(), &length), 1u);
        EXPECT_EQ(first_error().rfind(entry(322, row.errNo, ""), 0), 0u) << first_error();
        EXPECT_EQ(out, Bytes(PKINOVA_CERT_SIZE, 0xEE));
        EXPECT_EQ(length, 3u);
    }
    // At the limits everything is accepted.
    CertArgs a = leaf_args();
    a.serial = Bytes(128, 0x11);
    a.issuer[kCN] = std::string(255, 'x');
    a.extensions = kPolicies | kHashedRoot;
    a.policies[0] = {Bytes(32, 0x2a), std::string(255, 'c')};
    a.hashedRootKey = Bytes(20, 1);
    EXPECT_FALSE(issue(a).empty());
}

TEST_F(CertFunctions, DecodeEmptiesItsOutputsAndRefusesGarbage) {
    DecodedCert d;
    for (auto* field : {&d.notBefore, &d.pkupNotAfter}) field->bytes[0] = 'x';
    d.issuer[3].bytes[0] = 'x';
    d.publicKeyLength = 99;
    const Bytes garbage = hex("3003020101");
    EXPECT_EQ(decode_cert(garbage, d), 1u);
    EXPECT_EQ(d.notBefore.str(), "");
    EXPECT_EQ(d.pkupNotAfter.str(), "");
    EXPECT_EQ(d.issuer[3].str(), "");
    EXPECT_EQ(d.publicKeyLength, 0u);
    EXPECT_EQ(d.version, kUntouched);
    EXPECT_TRUE(d.guards_intact());
    EXPECT_NE(error_stack(), "");
}

// Item texts, written from the definition of each item.
TEST_F(CertFunctions, CharInfoItems) {
    CertArgs a = leaf_args();
    a.serial = hex("0100");  // 256
    a.issuer = name_of({{kC, "CN"},
                        {kO, "Org I"},
                        {kOU, "Unit I"},
                        {kST, "Zhejiang"},
                        {kCN, "Issuer CN"},
                        {kL, "Hangzhou"},
                        {kEmail, "i@example.cn"}});
    a.subject = name_of({{kC, "US"},
                         {kO, "Org S"},
                         {kOU, "Unit S"},
                         {kST, "Ohio"},
                         {kCN, "Subject CN"},
                         {kL, "Akron"},
                         {kEmail, "s@example.com"}});
    a.notBefore = "20240229120000";
    a.notAfter = "20501231235959";
    const Bytes certificate = issue(a);

    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(certificate.data(), certificate.size(), digest);
    std::string fingerprint;
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        fingerprint.append(i ? ":" : "").append(pair);
    }
    const std::string expected[] = {"",
                                    "2",
                                    "256",
                                    "sha1WithRSAEncryption",
                                    "CN",
                                    "Org I",
                                    "Unit I",
                                    "Zhejiang",
                                    "Issuer CN",
                                    "Hangzhou",
                                    "i@example.cn",
                                    "20240229120000",
                                    "20501231235959",
                                    "US",
                                    "Org S",
                                    "Unit S",
                                    "Ohio",
                                    "Subject CN",
                                    "Akron",
                                    "s@example.com",
                                    "",
                                    fingerprint};
    for (uint32_t item = 1; item <= 21; ++item) {
        SCOPED_TRACE(item);
        Guarded<PKINOVA_CERT_ITEM_SIZE> text;
        uint32_t length = kUntouched;
        ASSERT_EQ(Crypt_Get_Char_Info_FromCert(certificate.data(), size32(certificate), item,
                                               text.text(), &length),
                  0);
        EXPECT_TRUE(text.guard_intact());
        if (item == 20) {
            EXPECT_EQ(text.prefix(length), a.publicKey);
        } else {
            EXPECT_EQ(std::string(text.text(), length), expected[item]);
            EXPECT_EQ(text.str(), expected[item]);
        }
    }
    char text[8] = "keep";
    uint32_t length = 7;
    for (const uint32_t item : {0u, 22u}) {
        EXPECT_EQ(Crypt_Get_Char_Info_FromCert(certificate.data(), size32(certificate), item, text,
                                               &length),
                  -1);
    }
    const Bytes garbage = hex("00");
    EXPECT_EQ(Crypt_Get_Char_Info_FromCert(garbage.data(), 1, 0, text, &length), 1);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(length, 7u);
}

// Items read one after the other share one decoding per thread; what they
// return must follow the bytes in the caller's buffer, never the buffer's
// address or length alone.
TEST_F(CertFunctions, CharInfoFollowsTheCertificateBytes) {
    CertArgs a = leaf_args();
    a.subject = name_of({{kCN, "Subject A"}});
    const Bytes first = issue(a);
    a.subject = name_of({{kCN, "Subject B"}});
    const Bytes second = issue(a);
    ASSERT_EQ(first.size(), second.size());
    Bytes damaged = first;
    damaged[0] = 0x31;  // a SET where the certificate's SEQUENCE belongs

    auto subject_cn = [](const Bytes& certificate, std::string* cn) {
        char text[PKINOVA_CERT_ITEM_SIZE];
        uint32_t length = 0;
        const int32_t result = Crypt_Get_Char_Info_FromCert(certificate.data(), size32(certificate),
                                                            17, text, &length);
        if (result == 0) *cn = std::string(text, length);
        return result;
    };
    Bytes buffer = first;
    std::string cn;
    ASSERT_EQ(subject_cn(buffer, &cn), 0);
    EXPECT_EQ(cn, "Subject A");
    buffer = second;  // the same room, other bytes
    ASSERT_EQ(subject_cn(buffer, &cn), 0);
    EXPECT_EQ(cn, "Subject B");
    buffer = damaged;
    EXPECT_EQ(subject_cn(buffer, &cn), 1);
    EXPECT_NE(error_stack(), "");
    buffer = first;
    ASSERT_EQ(subject_cn(buffer, &cn), 0);
    EXPECT_EQ(cn, "Subject A");

    // A repeated read clears the error stack, as a decoding does.
    Push_Err(1, 1, "left over");
    ASSERT_EQ(subject_cn(buffer, &cn), 0);
    EXPECT_EQ(error_stack(), "");
    // A prefix of the certificate is not the certificate.
    Bytes prefix(first.begin(), first.end() - 1);
    EXPECT_EQ(subject_cn(prefix, &cn), 1);

    Guarded<1024> key;
    uint32_t length = kUntouched;
    EXPECT_EQ(Crypt_Get_PubKey_FromCert(damaged.data(), size32(damaged), key.data(), &length), 1u);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(Crypt_Get_PubKey_FromCert(first.data(), size32(first), key.data(), &length), 0u);
    EXPECT_EQ(key.prefix(length), a.publicKey);
    EXPECT_TRUE(key.guard_intact());
}

TEST_F(CertFunctions, CharInfoNamesOnlySignatureAlgorithms) {
    // A body whose own algorithm field says rsaEncryption, signed with SHA-1.
    const Bytes certificate = certificate_from_record(
        rootKey_, leafPublic_, [](auto& r) { r.signature.algorithm = kAlgRsaKey; });
    char text[32] = "keep";
    uint32_t length = 7;
    EXPECT_EQ(
        Crypt_Get_Char_Info_FromCert(certificate.data(), size32(certificate), 3, text, &length), 0);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(length, 7u);
}

TEST_F(CertFunctions, MorePoliciesThanFourReturnTheFirstFour) {
    const Bytes certificate = certificate_from_record(rootKey_, leafPublic_, [](auto& r) {
        r.extensionsPresent = 1;
        r.extensions.present[kExtCertificatePolicies] = 1;
        USER_XEXT_CertificatePolicies& policies = r.extensions.certificatePolicies;
        for (u32 i = 0; i < 6; ++i) {
            const u8 oid[] = {0x2a, 0x03, static_cast<u8>(i + 1)};  // 1.2.3.(i+1)
            std::memcpy(policies.policyOid[i], oid, sizeof oid);
            policies.policyOidLength[i] = sizeof oid;
            std::snprintf(policies.qualifier[i], kQualifierSize, "cps%u", i + 1);
        }
        policies.count = 6;
    });
    DecodedCert d;
    ASSERT_EQ(decode_cert(certificate, d), 0u) << error_stack();
    EXPECT_TRUE(d.guards_intact());
    for (u8 i = 0; i < 4; ++i) {
        EXPECT_EQ(d.policies[i].oid.prefix(d.policies[i].oidLength),
                  Bytes({0x2a, 0x03, static_cast<u8>(i + 1)}));
        EXPECT_EQ(d.policies[i].cps.str(), "cps" + std::to_string(i + 1));
    }
}

TEST_F(CertFunctions, UniqueIdentifiersAreNotHandedOut) {
    const Bytes certificate = certificate_from_record(rootKey_, leafPublic_, [](auto& r) {
        r.issuerUniqueIDPresent = 1;
        r.issuerUniqueID = {{0xAB, 0xCD}, 2};
        r.subjectUniqueIDPresent = 1;
        r.subjectUniqueID = {{0xEF}, 1};
    });
    DecodedCert d;
    d.issuerUniqueId.bytes[0] = 0x77;
    ASSERT_EQ(decode_cert(certificate, d), 0u) << error_stack();
    EXPECT_EQ(d.issuerUniqueIdLength, 0u);
    EXPECT_EQ(d.subjectUniqueIdLength, 0u);
    EXPECT_EQ(d.issuerUniqueId.bytes[0], 0);
    EXPECT_EQ(d.subject[kCN].str(), "Leaf");
}

// Every cut-short form and every single changed octet of a certificate is
// refused or decoded without a read or write outside the input or an output.
TEST_F(CertFunctions, DamagedCertificatesStayInBounds) {
    CertArgs a = leaf_args();
    a.extensions = kKeyUsage | kPolicies | kBasic | kNetscape;
    a.keyUsage = 1;
    a.policies[0] = {kPolicyA, "http://cps"};
    a.cA = 1;
    a.pathLength = 2;
    a.netscapeCertType = 1;
    const Bytes certificate = issue(a);
    const Bytes root = issue(root_args());
    auto check = [&](const Bytes& damaged) {
        DecodedCert d;
        decode_cert(damaged, d);
        EXPECT_TRUE(d.guards_intact());
        Crypt_Ver_Cert_ByRootCert(damaged.data(), size32(damaged), root.data(), size32(root));
    };
    for (size_t length = 0; length < certificate.size(); ++length) {
        check(Bytes(certificate.begin(), certificate.begin() + static_cast<long>(length)));
    }
    for (size_t at = 0; at < certificate.size(); ++at) {
        Bytes damaged = certificate;
        damaged[at] ^= 0xFF;
        check(damaged);
    }
}

TEST_F(CertFunctions, PublicKeyFromCertificate) {
    const Bytes certificate = issue(leaf_args());
    Guarded<1024> key;
    uint32_t length = 0;
    ASSERT_EQ(
        Crypt_Get_PubKey_FromCert(certificate.data(), size32(certificate), key.data(), &length),
        0u);
    EXPECT_EQ(key.prefix(length), leafPublic_);
    EXPECT_TRUE(key.guard_intact());
    EXPECT_EQ(Crypt_Get_PubKey_FromCert(certificate.data(), 10, key.data(), &length), 1u);
}

}  // namespace
