// Netscape SignedPublicKeyAndChallenge requests read by
// Crypt_Decode_NetscapeCertReq: the key and challenge it hands out and the
// error stacks of what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/test_support.h"
#include "request/netscape_request.h"
#include "request_fixtures.h"

namespace {

using Lines = std::vector<std::string>;

// Joins the lines, each followed by a newline, and checks that the stack ends with exactly that
// text, so the lines must be the stack's last lines in the given order; an empty list always
// matches.
bool ends_with_lines(const std::string& stack, const Lines& lines) {
    std::string tail;
    for (const std::string& line : lines) tail += line + "\n";
    return stack.size() >= tail.size() &&
           stack.compare(stack.size() - tail.size(), tail.size(), tail) == 0;
}

// Outputs of Crypt_Decode_NetscapeCertReq, pre-filled with markers (0xEE octets, 0xDEADBEEF, '#'
// characters) so that untouched() can show that a refused call wrote nothing.
struct DecodeCall {
    Bytes key = Bytes(PKINOVA_REQUEST_KEY_SIZE, 0xEE);
    u32 keyLength = 0xDEADBEEF;
    std::string challenge = std::string(PKINOVA_CHALLENGE_SIZE, '#');

    u32 run(const Bytes& request) {
        return Crypt_Decode_NetscapeCertReq(request.data(), size32(request), key.data(), &keyLength,
                                            challenge.data());
    }
    // Only meaningful after run() returned 0, since keyLength still holds the marker until the
    // decoder sets it.
    Bytes decodedKey() const { return Bytes(key.begin(), key.begin() + keyLength); }
    // Reads up to the first NUL, so the decoder must terminate the challenge; without the
    // terminator the '#' filler would show up in the text.
    std::string text() const { return challenge.c_str(); }
    // Looks only at the first element of each buffer, which is enough to see whether anything was
    // written.
    bool untouched() const {
        return keyLength == 0xDEADBEEF && key[0] == 0xEE && challenge[0] == '#';
    }
};

class NetscapeDecode : public ::testing::Test {
protected:
    // A 140-octet key; the same value is expected back from every accepted row.
    const Bytes key_ = key_octets(140);

    // A request around a PublicKeyAndChallenge body with a made-up signature:
    // the signature is never checked.
    static Bytes request(const Bytes& body, const Bytes& algorithm = kMd5WithRsa,
                         size_t signatureLength = 128) {
        // The signature is key_octets filler of the given length, 128 by default, wrapped in a BIT
        // STRING by signed_envelope.
        return signed_envelope(body, algorithm, key_octets(signatureLength));
    }
    // Tag 0x16 is the DER IA5String tag, the only challenge type the decoder accepts (a
    // PrintableString is refused below).
    Bytes body_with(const std::string& challenge) const {
        return seq({spki(key_), tlv(0x16, text_bytes(challenge))});
    }
};

TEST_F(NetscapeDecode, HandsOutKeyAndChallenge) {
    struct Row {
        const char* what;
        Bytes request;
        std::string challenge;
    };
    // The 33-character row is accepted while 34 characters is refused in the next test, which pins
    // the challenge limit between them.
    const Row rows[] = {
        {"challenge abc", request(body_with("abc")), "abc"},
        {"empty challenge", request(body_with("")), ""},
        {"33 characters", request(body_with(std::string(33, 'c'))), std::string(33, 'c')},
        {"third element ignored",
         request(seq({spki(key_), tlv(0x16, text_bytes("abc")), hex("0500")})), "abc"},
        {"sha1WithRSAEncryption", request(body_with("abc"), kSha1WithRsa), "abc"},
        {"signature of 512 octets", request(body_with("abc"), kMd5WithRsa, 512), "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DecodeCall decode;
        // ASSERT stops the whole test at the first failing row and prints the error stack, since
        // the key and challenge checks would be meaningless after a failure.
        ASSERT_EQ(decode.run(row.request), 0u) << error_stack();
        EXPECT_EQ(decode.decodedKey(), key_);
        EXPECT_EQ(decode.text(), row.challenge);
    }
}

TEST_F(NetscapeDecode, RefusedFormsWriteNothing) {
    // The two shared endings: a failure to parse the body, and a body that parsed but could not be
    // converted; each row puts its own innermost lines in front of one of them.
    const Lines bodyFailed = {entry(703, 1, "Der_Decode_NETSCAPE_CERT_REQ_INFO"),
                              entry(704, 4, "d2c_USER_NETSCAPE_CERT_REQ_INFO")};
    const Lines convertFailed = {entry(703, 2, "l2u_USER_NETSCAPE_CERT_REQ_INFO"),
                                 entry(704, 4, "d2c_USER_NETSCAPE_CERT_REQ_INFO")};
    const auto with = [](Lines head, const Lines& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Row {
        const char* what;
        Bytes request;
        Lines tail;
    };
    // Failures inside the signed envelope itself (unknown algorithm, long signature, no envelope)
    // end with a single line, because the body is never reached.
    const Row rows[] = {
        {"empty body", request(hex("3000")), with({entry(705, 16, " ")}, bodyFailed)},
        {"no challenge", request(seq({spki(key_)})),
         with({entry(705, 21, "encode error")}, bodyFailed)},
        {"PrintableString challenge", request(seq({spki(key_), tlv(0x13, text_bytes("abc"))})),
         with({entry(705, 17, "ASN1_Decode_IA5String")}, bodyFailed)},
        {"34 characters", request(body_with(std::string(34, 'c'))),
         with({entry(702, 5, "challenge too long")}, convertFailed)},
        {"key of 1024 octets", request(seq({spki(key_octets(1024)), tlv(0x16, text_bytes("abc"))})),
         with({entry(310, 1, "subject public key too long"),
               entry(702, 4, "l2u_subjectPublickeyInfo")},
              convertFailed)},
        {"signature algorithm without a code",
         request(body_with("abc"), kMd4WithRsa),
         {entry(704, 5, "l2u_signature")}},
        {"signature of 513 octets",
         request(body_with("abc"), kMd5WithRsa, 513),
         {entry(704, 7, "signature too long")}},
        {"no input", Bytes{}, {entry(704, 2, "Der_Decode_COMMON_SIGNED_PACKET")}},
        {"not a signed envelope", hex("3000"), {entry(704, 2, "Der_Decode_COMMON_SIGNED_PACKET")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DecodeCall decode;
        // A refused request returns 1, not an arbitrary nonzero value.
        EXPECT_EQ(decode.run(row.request), 1u);
        const std::string stack = error_stack();
        EXPECT_TRUE(ends_with_lines(stack, row.tail)) << stack;
        // Every refusal, at whichever level it happens, must leave all three outputs as they were.
        EXPECT_TRUE(decode.untouched());
    }
}

}  // namespace
