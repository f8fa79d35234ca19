// PKCS #10 requests: what Crypt_Encode_Pkcs10 writes, what
// Crypt_Decode_Pkcs10 reads back, and the error stacks of both.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "request/pkcs10_request.h"
#include "request_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;

// The stack's last lines, innermost first, as the table rows give them.
std::string stack_tail(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// An empty tail always matches, so a row with no lines checks nothing about the stack.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Arguments of Crypt_Encode_Pkcs10, with an output pre-filled with a marker
// so that a failed call can be seen to have written nothing.
struct EncodeCall {
    u8 version = 0;
    // Empty strings by default, so every name argument is a valid empty text unless a test sets
    // it.
    std::array<std::string, 16> names{};
    Bytes key;
    std::string keyName;
    std::string secondText;
    // Sized to the library's largest request; outLength must be set by the call before request()
    // can slice the buffer.
    Bytes out = Bytes(PKINOVA_PKCS10_SIZE, 0xEE);
    u32 outLength = 0xDEADBEEF;

    u32 run() {
        // Passes pointers into names, which stay valid because names is not changed during the
        // call.
        const auto n = [this](int i) { return names[i].c_str(); };
        return Crypt_Encode_Pkcs10(version, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8),
                                   n(9), n(10), n(11), n(12), n(13), n(14), n(15), key.data(),
                                   size32(key), keyName.c_str(), secondText.c_str(), out.data(),
                                   &outLength);
    }
    Bytes request() const { return Bytes(out.begin(), out.begin() + outLength); }
};

// Outputs of Crypt_Decode_Pkcs10, pre-filled with a marker.
struct DecodeCall {
    u32 version = 0xDEADBEEF;
    // One fixed-size text buffer per name argument, each filled with '#' in the constructor so
    // that a missing terminator shows.
    std::array<std::array<char, PKINOVA_NAME_TEXT_SIZE>, 16> names{};
    Bytes key = Bytes(PKINOVA_REQUEST_KEY_SIZE, 0xEE);
    u32 keyLength = 0xDEADBEEF;

    DecodeCall() {
        for (auto& name : names) name.fill('#');
    }
    u32 run(const Bytes& request) {
        const auto n = [this](int i) { return names[i].data(); };
        return Crypt_Decode_Pkcs10(request.data(), size32(request), &version, n(0), n(1), n(2),
                                   n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12),
                                   n(13), n(14), n(15), key.data(), &keyLength);
    }
    // Reads up to the first NUL, so it relies on the decoder having written a terminated string.
    std::string name(int i) const { return names[i].data(); }
    Bytes decodedKey() const { return Bytes(key.begin(), key.begin() + keyLength); }
    // Only names[4] is checked because it is the field every test request fills; the key and
    // lengths are checked through their first marker.
    bool untouched() const {
        return version == 0xDEADBEEF && keyLength == 0xDEADBEEF && names[4][0] == '#' &&
               key[0] == 0xEE;
    }
};

class Pkcs10Encode : public ScratchDirTest<Bytes> {
protected:
    // Runs each test in its own scratch directory named from this prefix, so the key file "signer"
    // is created fresh.
    Pkcs10Encode() : ScratchDirTest("pkinova-pkcs10") {}

    // A fresh key pair whose private key is stored in the key file "signer".
    void SetUp() override {
        // Both buffers are sized before generation; the public one is trimmed afterwards to the
        // length the call reports.
        Bytes privateDer(611);
        publicDer_.resize(140);
        u32 publicLength = 0, privateLength = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair(path("signer").c_str(), "", publicDer_.data(), &publicLength,
                                      privateDer.data(), &privateLength),
                  0u);
        publicDer_.resize(publicLength);
    }

    // Every encode starts from the generated public key and the path of its private key file, so a
    // row only changes what it tests.
    EncodeCall call() const {
        EncodeCall c;
        c.key = publicDer_;
        c.keyName = path("signer");
        return c;
    }

    Bytes publicDer_;
};

// Splits a signed request into body, algorithm and signature element.
std::array<Bytes, 3> envelope_parts(const Bytes& request) {
    std::array<Bytes, 3> parts;
    // Skips the outer SEQUENCE header: two octets in short form, or 2 plus the number of length
    // octets in long form, e.g. 0x82 gives 4.
    size_t at = request[1] < 0x80 ? 2 : 2 + (request[1] & 0x7F);
    for (Bytes& part : parts) {
        // Each element's DER length: short form is the second octet itself; in long form its low
        // seven bits count the length octets that follow, e.g. 81 81 gives length 129 with a
        // 3-octet header.
        size_t header = 2, length = request[at + 1];
        if (length & 0x80) {
            const size_t octets = length & 0x7F;
            length = 0;
            for (size_t i = 0; i < octets; ++i) length = length << 8 | request[at + 2 + i];
            header += octets;
        }
        // Each part keeps its own tag and length octets, so it compares directly against the
        // builders' output.
        part.assign(request.begin() + at, request.begin() + at + header + length);
        at += header + length;
    }
    return parts;
}

TEST_F(Pkcs10Encode, WritesSignedRequestThatDecodesBack) {
    EncodeCall encode = call();
    encode.names[4] = "Alice";
    ASSERT_EQ(encode.run(), 0u) << error_stack();
    const Bytes request = encode.request();

    const auto [body, algorithm, signature] = envelope_parts(request);
    const Bytes name = hex("3010310E300C06035504031305416C696365");
    // Version 0, the one-CN subject, the key wrapped as an RSA SubjectPublicKeyInfo, and an empty
    // [0] attribute set.
    EXPECT_EQ(body, seq({hex("020100"), name, spki(publicDer_), hex("A000")}));
    EXPECT_EQ(algorithm, kMd5WithRsa);
    // 3 header octets (03 81 81), 1 unused-bits octet and 128 signature octets; the next check
    // pins that header.
    ASSERT_EQ(signature.size(), 3u + 1 + 128);
    EXPECT_EQ(Bytes(signature.begin(), signature.begin() + 4), hex("03818100"));
    const Bytes signatureOctets(signature.begin() + 4, signature.end());
    // Algorithm code 2 is what the signed level reports for md5WithRSAEncryption, so this verifies
    // the signature with the request's own algorithm over the exact body octets.
    EXPECT_EQ(Crypt_Ver_Signature(2, publicDer_.data(), size32(publicDer_), body.data(),
                                  size32(body), signatureOctets.data(), size32(signatureOctets)),
              0u);

    DecodeCall decode;
    ASSERT_EQ(decode.run(request), 0u) << error_stack();
    EXPECT_EQ(decode.version, 0u);
    // Only argument 4 was set, so every other buffer must come back as an empty string.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decode.name(i), i == 4 ? "Alice" : "") << i;
    EXPECT_EQ(decode.decodedKey(), publicDer_);
}

// Each of the sixteen arguments lands in its own attribute and comes back in
// its own buffer; the longest text a field holds is accepted both ways.
TEST_F(Pkcs10Encode, SixteenNameArgumentsRoundTrip) {
    EncodeCall encode = call();
    for (int i = 0; i < 16; ++i) encode.names[i] = "field" + std::to_string(i);
    encode.names[10] = "a@example.org";
    // 255 characters is the longest name accepted; 256 is refused in FailuresWriteNothing.
    encode.names[15] = std::string(255, 'x');
    // 127 characters is the longest second text; 128 is refused below.
    encode.secondText = std::string(127, 's');
    ASSERT_EQ(encode.run(), 0u) << error_stack();

    DecodeCall decode;
    ASSERT_EQ(decode.run(encode.request()), 0u) << error_stack();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decode.name(i), encode.names[i]) << i;
}

TEST_F(Pkcs10Encode, FailuresWriteNothing) {
    struct Row {
        const char* what;
        void (*change)(EncodeCall&);
        Lines tail;
    };
    // Each row changes one argument of an otherwise good call; size checks and a missing key file
    // end in a single line, while the version error carries the conversion lines beneath it.
    const Row rows[] = {
        {"version 1",
         [](EncodeCall& c) { c.version = 1; },
         {entry(605, 1, "version error"), entry(609, 2, "u2l_pkcs10_version"),
          entry(611, 2, "u2l_USER_PKCS10_CERT_REQ_INFO"),
          entry(613, 1, "c2d_USER_PKCS10_CERT_REQ_INFO")}},
        {"no such key file",
         [](EncodeCall& c) { c.keyName += ".missing"; },
         {entry(613, 3, "Crypt_Gen_Signature")}},
        {"name of 256 characters",
         [](EncodeCall& c) { c.names[2] = std::string(256, 'n'); },
         {entry(613, 8, "subject name too long")}},
        {"key of 1025 octets",
         [](EncodeCall& c) { c.key = key_octets(1025); },
         {entry(613, 9, "public key too long")}},
        {"key name of 128 characters",
         [](EncodeCall& c) { c.keyName = std::string(128, 'k'); },
         {entry(613, 10, "key name too long")}},
        {"second text of 128 characters",
         [](EncodeCall& c) { c.secondText = std::string(128, 's'); },
         {entry(613, 11, "second key text too long")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EncodeCall encode = call();
        encode.names[4] = "Alice";
        row.change(encode);
        // Encoding failures also return 1.
        EXPECT_EQ(encode.run(), 1u);
        const std::string stack = error_stack();
        EXPECT_TRUE(ends_with(stack, stack_tail(row.tail))) << stack;
        // Neither the length nor the first output octet may change when encoding fails.
        EXPECT_EQ(encode.outLength, 0xDEADBEEF);
        EXPECT_EQ(encode.out[0], 0xEE);
    }
}

// Requests put together element by element; the signature is never checked,
// so a made-up one serves.
class Pkcs10Decode : public ::testing::Test {
protected:
    const Bytes name_ = hex("3010310E300C06035504031305416C696365");  // CN=Alice
    // A made-up key and signature: the decoder copies both without checking them.
    const Bytes key_ = key_octets(140);
    const Bytes signature_ = key_octets(128);

    Bytes request(const Bytes& body, const Bytes& algorithm = kMd5WithRsa) const {
        return signed_envelope(body, algorithm, signature_);
    }
    Bytes body(std::initializer_list<Bytes> elements) const { return seq(elements); }
};

TEST_F(Pkcs10Decode, AcceptedForms) {
    // [0] { challengePassword: SET { UTF8String "secret123" } }
    const Bytes challengeAttribute =
        cat({hex("A0C5C7592A16CA5B49C95363FBD6780522D325"), text_bytes("secret123")});
    struct Row {
        const char* what;
        Bytes request;
    };
    // The attributes element is optional, any content in it is passed over, and an element after
    // it is ignored.
    const Row rows[] = {
        {"empty attribute set", request(body({hex("020100"), name_, spki(key_), hex("A000")}))},
        {"no attributes element", request(body({hex("020100"), name_, spki(key_)}))},
        {"challenge password attribute",
         request(body({hex("020100"), name_, spki(key_), challengeAttribute}))},
        {"element after the attributes",
         request(body({hex("020100"), name_, spki(key_), hex("A000"), hex("0500")}))},
        {"sha1WithRSAEncryption",
         request(body({hex("020100"), name_, spki(key_), hex("A000")}), kSha1WithRsa)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DecodeCall decode;
        ASSERT_EQ(decode.run(row.request), 0u) << error_stack();
        EXPECT_EQ(decode.version, 0u);
        EXPECT_EQ(decode.name(4), "Alice");
        // Field 0 stays empty because the CN=Alice subject fills only field 4.
        EXPECT_EQ(decode.name(0), "");
        EXPECT_EQ(decode.decodedKey(), key_);
    }
}

// A request as current tools make it: an EC key, signed with ECDSA, and a
// subject in UTF8String with a domainComponent the record has no field for.
TEST_F(Pkcs10Decode, CurrentRequestWithUtf8NameAndEcKey) {
    const Bytes subject = seq({tlv(0x31, seq({hex("060A0992268993F22C640119"), hex("1603636F6D")})),
                               tlv(0x31, seq({hex("0603550403"), hex("0C054AC3BC7267")}))});
    // An uncompressed EC point, 0x04 followed by 64 octets; the decoder hands back this BIT STRING
    // content without its unused-bits octet, whatever the key algorithm.
    const Bytes point = cat({hex("04"), key_octets(64)});
    const Bytes ecKey = seq({seq({hex("06072A8648CE3D0201"), hex("06082A8648CE3D030107")}),
                             tlv(0x03, cat({hex("00"), point}))});
    const Bytes ecdsaSha256 = hex("300A06082A8648CE3D040302");
    DecodeCall decode;
    ASSERT_EQ(decode.run(request(body({hex("020100"), subject, ecKey, hex("A000")}), ecdsaSha256)),
              0u)
        << error_stack();
    EXPECT_EQ(decode.name(4), "J\xC3\xBCrg");
    // The domainComponent has no field, so it is dropped and every field but 4 stays empty.
    for (int i = 0; i < 16; ++i) {
        if (i != 4) {
            EXPECT_EQ(decode.name(i), "") << i;
        }
    }
    EXPECT_EQ(decode.decodedKey(), point);
}

// The signed level hands out the signature algorithm's code and the
// signature octets, up to the 512 its buffer holds.
TEST_F(Pkcs10Decode, SignedLevelHandsOutAlgorithmAndSignature) {
    const Bytes tbs = body({hex("020100"), name_, spki(key_), hex("A000")});
    struct Row {
        Bytes algorithm;
        u16 code;
        size_t signatureLength;
    };
    // md5WithRSA gives code 2 with a 128-octet signature; sha1WithRSA gives code 3 with 512
    // octets, the most the buffer holds.
    for (const Row& row : {Row{kMd5WithRsa, 2, 128}, Row{kSha1WithRsa, 3, 512}}) {
        const Bytes signature = key_octets(row.signatureLength);
        const Bytes der = signed_envelope(tbs, row.algorithm, signature);
        USER_PKCS10_CERT_REQ_INFO user{};
        USER_X509_ALG_ID algorithm{};
        // Sized to the library's signature limit; a 513-octet signature is refused in
        // RefusedForms.
        std::vector<u8> out(kRequestSignatureSize);
        u32 outLength = 0;
        ASSERT_EQ(d2c_USER_PKCS10_CERT_REQ(der.data(), size32(der), &user, &algorithm, out.data(),
                                           &outLength),
                  0u)
            << error_stack();
        EXPECT_EQ(algorithm.algorithm, row.code);
        // The algorithm's parameters are passed through as raw DER, here the NULL 0500 that every
        // fixture algorithm carries.
        EXPECT_EQ(Bytes(algorithm.parameters, algorithm.parameters + algorithm.parametersLength),
                  hex("0500"));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + outLength), signature);
    }
}

TEST_F(Pkcs10Decode, RefusedForms) {
    // Shared endings for a body that fails to parse and for one that parses but fails conversion,
    // each row putting its innermost lines first.
    const Lines bodyFailed = {entry(612, 1, "Der_Decode_PKCS10_CERT_REQ_INFO"),
                              entry(614, 4, "d2c_USER_PKCS10_CERT_REQ")};
    const Lines convertFailed = {entry(612, 2, "l2u_USER_PKCS10_CERT_REQ_INFO"),
                                 entry(614, 4, "d2c_USER_PKCS10_CERT_REQ")};
    const auto with = [](Lines head, const Lines& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Row {
        const char* what;
        Bytes request;
        Lines tail;
    };
    // A version-1 body parses, so it is refused at conversion, while truncated bodies are refused
    // by the parser itself.
    const Row rows[] = {
        {"empty body", request(hex("3000")), with({entry(604, 3, "encode error")}, bodyFailed)},
        {"version only", request(body({hex("020100")})), with({entry(604, 10, " ")}, bodyFailed)},
        {"no key", request(body({hex("020100"), name_})), with({entry(604, 16, " ")}, bodyFailed)},
        {"version 1", request(body({hex("020101"), name_, spki(key_), hex("A000")})),
         with({entry(606, 1, "version error"), entry(610, 2, "l2u_pkcs10_version")},
              convertFailed)},
        {"key of 1024 octets",
         request(body({hex("020100"), name_, spki(key_octets(1024)), hex("A000")})),
         with({entry(310, 1, "subject public key too long"),
               entry(610, 4, "l2u_subjectPublickeyInfo")},
              convertFailed)},
        {"signature algorithm without a code",
         request(body({hex("020100"), name_, spki(key_), hex("A000")}), kMd4WithRsa),
         {entry(614, 5, "l2u_signature")}},
        {"signature of 513 octets",
         signed_envelope(body({hex("020100"), name_, spki(key_), hex("A000")}), kMd5WithRsa,
                         key_octets(513)),
         {entry(614, 7, "signature too long")}},
        {"no input", Bytes{}, {entry(614, 2, "Der_Decode_COMMON_SIGNED_PACKET")}},
        {"not a signed envelope",
         hex("0401FF"),
         {entry(614, 2, "Der_Decode_COMMON_SIGNED_PACKET")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DecodeCall decode;
        EXPECT_EQ(decode.run(row.request), 1u);
        const std::string stack = error_stack();
        EXPECT_TRUE(ends_with(stack, stack_tail(row.tail))) << stack;
        // Every refusal must leave the version, key length, name 4 and key buffer as they were.
        EXPECT_TRUE(decode.untouched());
    }
}

}  // namespace
