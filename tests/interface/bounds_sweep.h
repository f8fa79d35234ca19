// Shared pieces of the bounds sweep: hand-built DER for crafted inputs, the
// certificate, revocation list and request they are put into, the outputs
// of the decoding calls behind guard bytes, and the two table runners: one
// for decoded values at an output's width and one over, one for callers'
// arguments at their limit and one over.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cert/cert_calls.h"
#include "core/error_stack.h"
#include "core/test_support.h"
#include "pkinova.h"
#include "request/request_fixtures.h"
#include "support/der_build.h"

// ---- DER pieces -------------------------------------------------------------------

inline const Bytes kNull = hex("0500");

inline Bytes oid(const std::string& content) { return tlv(0x06, hex(content)); }

// An AlgorithmIdentifier with the given parameters element.
inline Bytes algorithm(const std::string& oidContent, const Bytes& parameters) {
    return seq({oid(oidContent), parameters});
}
inline const std::string kSha1WithRsaOid = "2a864886f70d010105";
inline const std::string kMd5WithRsaOid = "2a864886f70d010104";

// A name of one commonName attribute.
inline Bytes name_cn(const std::string& commonName) {
    return seq({tlv(0x31, seq({oid("550403"), tlv(0x13, text_bytes(commonName))}))});
}

// One element of exactly `size` octets (an OCTET STRING), for a value whose
// whole encoding is what a field holds.
inline Bytes element_of_size(size_t size) {
    for (size_t content = size - 2;; --content) {
        Bytes element = tlv(0x04, Bytes(content, 0x33));
        if (element.size() == size) return element;
    }
}

// An INTEGER whose value takes exactly `octets` octets.
inline Bytes integer_of(size_t octets) {
    Bytes content(octets, 0x00);
    content[0] = 0x41;
    return tlv(0x02, content);
}

// The content octets of an INTEGER of exactly `octets` octets.
inline Bytes integer_content(size_t octets) {
    Bytes content(octets, 0x00);
    content[0] = 0x01;
    return content;
}

inline Bytes extension(const Bytes& oidElement, const Bytes& value) {
    return seq({oidElement, tlv(0x04, value)});
}

// An AuthorityKeyIdentifier value naming the issuer by its name and serial.
inline Bytes authority_key_id(const Bytes& issuerName, const Bytes& serialContent) {
    return seq({tlv(0xA1, tlv(0xA4, issuerName)), tlv(0x82, serialContent)});
}

// ---- Certificates -----------------------------------------------------------------

struct CertPieces {
    Bytes serial = tlv(0x02, {0x01});
    Bytes parameters = kNull;
    Bytes issuer = name_cn("Root");
    Bytes subject = name_cn("Leaf");
    Bytes key = key_octets(140);
    std::vector<Bytes> extensions;
    Bytes signature = Bytes(128, 0x5A);
};

// A certificate with a made-up signature: decoding never checks it.
// The body a certificate of these pieces carries.
inline Bytes certificate_body(const CertPieces& p) {
    const Bytes validity =
        seq({tlv(0x17, text_bytes("250101000000Z")), tlv(0x17, text_bytes("350101000000Z"))});
    Bytes body = cat({tlv(0xA0, hex("020102")), p.serial, algorithm(kSha1WithRsaOid, p.parameters),
                      p.issuer, validity, p.subject, spki(p.key)});
    if (!p.extensions.empty()) {
        Bytes list;
        for (const Bytes& ext : p.extensions) list = cat({list, ext});
        body = cat({body, tlv(0xA3, tlv(0x30, list))});
    }
    return tlv(0x30, body);
}

inline Bytes certificate(const CertPieces& p) {
    return signed_envelope(certificate_body(p), algorithm(kSha1WithRsaOid, kNull), p.signature);
}

inline Bytes with_extension(const Bytes& ext) {
    CertPieces p;
    p.extensions = {ext};
    return certificate(p);
}

inline Bytes policy_extension(const Bytes& policyOid, const std::string& cps) {
    Bytes policy = tlv(0x06, policyOid);
    if (!cps.empty()) {
        const Bytes qualifier = seq({oid("2b06010505070201"), tlv(0x16, text_bytes(cps))});
        policy = cat({policy, seq({qualifier})});
    }
    return extension(oid("551d20"), seq({seq({policy})}));
}

// Where commonName sits among the sixteen name texts.
inline constexpr int kCommonName = 4;

// ---- Revocation lists -------------------------------------------------------------

struct CrlPieces {
    Bytes parameters = kNull;
    Bytes issuer = name_cn("CA");
    Bytes entrySerial = tlv(0x02, {0x01});
    Bytes entryExtension;  // one entry extension, or none
    Bytes listExtension;   // one list extension, or none
};

// A list of one entry with a made-up signature.
inline Bytes revocation_list(const CrlPieces& p) {
    const Bytes date = tlv(0x17, text_bytes("240101000000Z"));
    Bytes entry = cat({p.entrySerial, date});
    if (!p.entryExtension.empty()) entry = cat({entry, seq({p.entryExtension})});
    Bytes body = cat({hex("020101"), algorithm(kMd5WithRsaOid, p.parameters), p.issuer, date,
                      seq({tlv(0x30, entry)})});
    if (!p.listExtension.empty()) body = cat({body, tlv(0xA0, seq({p.listExtension}))});
    return signed_envelope(tlv(0x30, body), algorithm(kMd5WithRsaOid, kNull), key_octets(128));
}

// Every output of the three decoding calls, each as wide as the interface
// says and followed by guard bytes.
struct DecodedCrlOutputs {
    uint32_t handle = kUntouched, version = kUntouched, algorithm = kUntouched;
    Guarded<1024> parameters;
    uint32_t parametersLength = kUntouched;
    std::array<Guarded<256>, 16> issuer;
    Guarded<15> thisUpdate, nextUpdate;
    Guarded<128> serial;
    uint32_t serialLength = kUntouched;
    Guarded<15> revocationDate;
    uint32_t entrySelector = kUntouched, entryCritical = kUntouched, reason = kUntouched;
    Guarded<64> invalidityDate;
    uint32_t listSelector = kUntouched, listCritical = kUntouched;
    std::array<Guarded<256>, 16> authorityName;
    Guarded<128> authoritySerial;
    uint32_t authoritySerialLength = kUntouched;
    Guarded<128> crlNumber;
    uint32_t crlNumberLength = kUntouched;

    // The three calls, each into this record's outputs.
    uint32_t init(const Bytes& der) {
        auto i = [this](int f) { return issuer[f].text(); };
        return Crypt_Decode_Crl_Init(&handle, der.data(), static_cast<int32_t>(der.size()),
                                     &version, &algorithm, parameters.data(), &parametersLength,
                                     i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8), i(9),
                                     i(10), i(11), i(12), i(13), i(14), i(15), thisUpdate.text(),
                                     nextUpdate.text());
    }
    uint32_t update(uint32_t list) {
        return Crypt_Decode_Crl_Update(list, serial.data(), &serialLength, revocationDate.text(),
                                       &entrySelector, &entryCritical, &reason,
                                       invalidityDate.text());
    }
    uint32_t final(uint32_t list) {
        auto a = [this](int f) { return authorityName[f].text(); };
        return Crypt_Decode_Crl_Final(list, &listSelector, &listCritical, a(0), a(1), a(2), a(3),
                                      a(4), a(5), a(6), a(7), a(8), a(9), a(10), a(11), a(12),
                                      a(13), a(14), a(15), authoritySerial.data(),
                                      &authoritySerialLength, crlNumber.data(), &crlNumberLength);
    }
    // Init's result; a list that opens is read to its end and closed.
    uint32_t run(const Bytes& der) {
        const uint32_t result = init(der);
        if (result != 0) return result;
        update(handle);
        final(handle);
        return 0;
    }
    bool guards_intact() const {
        bool ok = parameters.guard_intact() && thisUpdate.guard_intact() &&
                  nextUpdate.guard_intact() && serial.guard_intact() &&
                  revocationDate.guard_intact() && invalidityDate.guard_intact() &&
                  authoritySerial.guard_intact() && crlNumber.guard_intact();
        for (const auto* names : {&issuer, &authorityName})
            for (const auto& field : *names) ok = ok && field.guard_intact();
        return ok;
    }
    bool untouched() const {
        return handle == kUntouched && version == kUntouched && parametersLength == kUntouched &&
               parameters.bytes[0] == Guarded<1>::kGuardByte &&
               issuer[kCommonName].bytes[0] == Guarded<1>::kGuardByte &&
               thisUpdate.bytes[0] == Guarded<1>::kGuardByte;
    }
};

// ---- Requests ---------------------------------------------------------------------

struct DecodedPkcs10 {
    uint32_t version = kUntouched;
    std::array<Guarded<PKINOVA_NAME_TEXT_SIZE>, 16> names;
    Guarded<PKINOVA_REQUEST_KEY_SIZE> key;
    uint32_t keyLength = kUntouched;

    uint32_t run(const Bytes& request) {
        auto t = [this](int i) { return names[i].text(); };
        return Crypt_Decode_Pkcs10(request.data(), size32(request), &version, t(0), t(1), t(2),
                                   t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10), t(11), t(12),
                                   t(13), t(14), t(15), key.data(), &keyLength);
    }
    bool guards_intact() const {
        bool ok = key.guard_intact();
        for (const auto& field : names) ok = ok && field.guard_intact();
        return ok;
    }
};

inline Bytes pkcs10(const Bytes& subject, const Bytes& key) {
    const Bytes body = seq({hex("020100"), subject, spki(key), hex("A000")});
    return signed_envelope(body, kMd5WithRsa, key_octets(128));
}

// ---- The sweep --------------------------------------------------------------------

// What one call did: its result, the length of the value under test as
// handed out (or written), and whether the guards and the outputs a refusal
// must leave alone are as they were.
struct Outcome {
    int64_t result;
    size_t decoded;
    bool guardsIntact;
    bool untouched;
};

// One row per output width: `decode(n)` decodes an input whose value for
// that output is n octets or characters long; `width` is the longest value
// the output takes. A value one longer is refused with `failure` and the
// innermost entry `entry`; where `entry` is kLeftOut, such a value is left
// out and the decoding succeeds.
struct Width {
    const char* name;
    size_t width;
    std::function<Outcome(size_t)> decode;
    std::string entry;
    int64_t failure = 1;
};

inline const std::string kLeftOut = "(left out)";
// For calls that report by their result alone and push no entry of their
// own: the stack stays empty.
inline const std::string kNoEntry = "";

inline void sweep(const std::vector<Width>& rows) {
    for (const Width& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome fits = row.decode(row.width);
        EXPECT_EQ(fits.result, 0) << error_stack();
        EXPECT_EQ(fits.decoded, row.width);
        EXPECT_TRUE(fits.guardsIntact) << "value that fits";

        Clear_Err();
        const Outcome over = row.decode(row.width + 1);
        EXPECT_TRUE(over.guardsIntact) << "value one over";
        if (row.entry == kLeftOut) {
            EXPECT_EQ(over.result, 0) << error_stack();
            EXPECT_EQ(over.decoded, 0u);
            continue;
        }
        EXPECT_EQ(over.result, row.failure);
        EXPECT_EQ(first_error(), row.entry) << error_stack();
        EXPECT_TRUE(over.untouched);
    }
}

inline size_t text_length(const char* text) { return std::strlen(text); }

// ---- Callers' arguments ------------------------------------------------------------

// One row per argument width: `call(n)` makes the call with that argument n
// octets or characters long and everything else small. The longest value the
// argument takes must work; one longer is refused with the failure result,
// the entry `entry` first on the stack and nothing written, unless the
// refusal is already checked by the test `coveredBy`.
struct ArgumentWidth {
    const char* name;
    size_t limit;
    std::function<Outcome(size_t)> call;
    std::string entry;
    const char* coveredBy = nullptr;
};

inline void sweep_arguments(const std::vector<ArgumentWidth>& rows) {
    for (const ArgumentWidth& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome fits = row.call(row.limit);
        EXPECT_EQ(fits.result, 0) << error_stack();
        EXPECT_TRUE(fits.guardsIntact) << "longest value";
        if (row.coveredBy) continue;
        const Outcome over = row.call(row.limit + 1);
        EXPECT_EQ(over.result, 1);
        EXPECT_EQ(first_error(), row.entry) << error_stack();
        EXPECT_TRUE(over.untouched);
        EXPECT_TRUE(over.guardsIntact) << "value one over";
    }
}

// A text of n characters that starts with a valid time.
inline std::string time_text(size_t n) {
    std::string text = "20250101000000";
    text.resize(n, '0');
    return text;
}
