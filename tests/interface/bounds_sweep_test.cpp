// Every fixed-width output of the decoding exports against crafted inputs
// whose decoded value is exactly as wide as its output, and one wider. The
// value that fits is handed out whole; the one that does not is refused with
// the failure result and its error entry, or, where a name attribute is too
// long for its field, left out. Every output is followed by guard bytes that
// must stay as they were either way.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cert/cert_calls.h"
#include "cert/cert_keys.h"
#include "core/error_stack.h"
#include "core/test_support.h"
#include "pkinova.h"
#include "request/request_fixtures.h"
#include "support/der_build.h"
#include "support/key_pair.h"

namespace {

// ---- DER pieces -------------------------------------------------------------------

const Bytes kNull = hex("0500");

Bytes oid(const std::string& content) { return tlv(0x06, hex(content)); }

// An AlgorithmIdentifier with the given parameters element.
Bytes algorithm(const std::string& oidContent, const Bytes& parameters) {
    return seq({oid(oidContent), parameters});
}
const std::string kSha1WithRsaOid = "2a864886f70d010105";
const std::string kMd5WithRsaOid = "2a864886f70d010104";

// A name of one commonName attribute.
Bytes name_cn(const std::string& commonName) {
    return seq({tlv(0x31, seq({oid("550403"), tlv(0x13, text_bytes(commonName))}))});
}

// One element of exactly `size` octets (an OCTET STRING), for a value whose
// whole encoding is what a field holds.
Bytes element_of_size(size_t size) {
    for (size_t content = size - 2;; --content) {
        Bytes element = tlv(0x04, Bytes(content, 0x33));
        if (element.size() == size) return element;
    }
}

// An INTEGER whose value takes exactly `octets` octets.
Bytes integer_of(size_t octets) {
    Bytes content(octets, 0x00);
    content[0] = 0x41;
    return tlv(0x02, content);
}

// The content octets of an INTEGER of exactly `octets` octets.
Bytes integer_content(size_t octets) {
    Bytes content(octets, 0x00);
    content[0] = 0x01;
    return content;
}

Bytes extension(const Bytes& oidElement, const Bytes& value) {
    return seq({oidElement, tlv(0x04, value)});
}

// An AuthorityKeyIdentifier value naming the issuer by its name and serial.
Bytes authority_key_id(const Bytes& issuerName, const Bytes& serialContent) {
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
Bytes certificate(const CertPieces& p) {
    const Bytes validity =
        seq({tlv(0x17, text_bytes("250101000000Z")), tlv(0x17, text_bytes("350101000000Z"))});
    Bytes body = cat({tlv(0xA0, hex("020102")), p.serial, algorithm(kSha1WithRsaOid, p.parameters),
                      p.issuer, validity, p.subject, spki(p.key)});
    if (!p.extensions.empty()) {
        Bytes list;
        for (const Bytes& ext : p.extensions) list = cat({list, ext});
        body = cat({body, tlv(0xA3, tlv(0x30, list))});
    }
    return signed_envelope(tlv(0x30, body), algorithm(kSha1WithRsaOid, kNull), p.signature);
}

Bytes with_extension(const Bytes& ext) {
    CertPieces p;
    p.extensions = {ext};
    return certificate(p);
}

Bytes policy_extension(const Bytes& policyOid, const std::string& cps) {
    Bytes policy = tlv(0x06, policyOid);
    if (!cps.empty()) {
        const Bytes qualifier = seq({oid("2b06010505070201"), tlv(0x16, text_bytes(cps))});
        policy = cat({policy, seq({qualifier})});
    }
    return extension(oid("551d20"), seq({seq({policy})}));
}

// ---- The sweep --------------------------------------------------------------------

// What one decoding did: its result, the length of the value under test as
// handed out, and whether the guards and the outputs a refusal must leave
// alone are as they were.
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

const std::string kLeftOut = "(left out)";
// The key decoders report by their result alone and push no entry.
const std::string kNoEntry = "";

void sweep(const std::vector<Width>& rows) {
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

// ---- Certificates -----------------------------------------------------------------

// Where commonName sits among the sixteen name texts.
constexpr int kCommonName = 4;

size_t text_length(const char* text) { return std::strlen(text); }

// A row of Crypt_Decode_Cert: `length` reads the value under test.
Width cert_row(const char* name, size_t width, std::function<Bytes(size_t)> input,
               std::function<size_t(const DecodedCert&)> length, const std::string& entry) {
    return {name, width,
            [=](size_t n) {
                DecodedCert d;
                const uint32_t result = decode_cert(input(n), d);
                // A refusal writes nothing beyond the emptied first bytes.
                const bool untouched = d.version == kUntouched && d.serialLength == kUntouched &&
                                       d.privateExtensions.count == 0xA5A5A5A5u;
                return Outcome{result, result == 0 ? length(d) : 0, d.guards_intact(), untouched};
            },
            entry};
}

// A BMPString value whose text, read through the character table, is n
// bytes long: double-byte characters, and one single-byte one for odd n.
Bytes bmp_name(size_t n) {
    Bytes units;
    for (size_t i = 0; i < n / 2; ++i) units = cat({units, hex("4e2d")});
    if (n % 2) units = cat({units, hex("0041")});
    return seq({tlv(0x31, seq({oid("550403"), tlv(0x1E, units)}))});
}

TEST(BoundsSweep, CertificateOutputs) {
    // BMPString values are read only while a character table is set.
    const std::vector<u8> table(131072, 0x30);
    Crypt_GetBMPTable(table.data());
    sweep({
        cert_row(
            "serial", 128,
            [](size_t n) {
                CertPieces p;
                p.serial = tlv(0x02, integer_content(n));
                return certificate(p);
            },
            [](const DecodedCert& d) { return size_t{d.serialLength}; },
            entry(302, 1, "serial number error")),
        cert_row(
            "signature parameters", 1024,
            [](size_t n) {
                CertPieces p;
                p.parameters = element_of_size(n);
                return certificate(p);
            },
            [](const DecodedCert& d) { return size_t{d.parametersLength}; },
            entry(304, 1, "parameters too length")),
        cert_row(
            "issuer text", 255,
            [](size_t n) {
                CertPieces p;
                p.issuer = name_cn(std::string(n, 'I'));
                return certificate(p);
            },
            [](const DecodedCert& d) { return text_length(d.issuer[kCommonName].str().c_str()); },
            kLeftOut),
        cert_row(
            "subject text", 255,
            [](size_t n) {
                CertPieces p;
                p.subject = name_cn(std::string(n, 'S'));
                return certificate(p);
            },
            [](const DecodedCert& d) { return text_length(d.subject[kCommonName].str().c_str()); },
            kLeftOut),
        cert_row(
            "subject text of double-byte characters", 255,
            [](size_t n) {
                CertPieces p;
                p.subject = bmp_name(n);
                return certificate(p);
            },
            [](const DecodedCert& d) { return text_length(d.subject[kCommonName].str().c_str()); },
            kLeftOut),
        cert_row(
            "public key", 1023,
            [](size_t n) {
                CertPieces p;
                p.key = key_octets(n);
                return certificate(p);
            },
            [](const DecodedCert& d) { return size_t{d.publicKeyLength}; },
            entry(310, 1, "subject public key too long")),
        cert_row(
            "signature", PKINOVA_CERT_SIGNATURE_SIZE,
            [](size_t n) {
                CertPieces p;
                p.signature = Bytes(n, 0x5A);
                return certificate(p);
            },
            [](const DecodedCert& d) { return size_t{d.signatureLength}; },
            entry(318, 3, "signature too long")),
        cert_row(
            "authority serial", 128,
            [](size_t n) {
                return with_extension(extension(
                    oid("551d23"), authority_key_id(name_cn("Root"), integer_content(n))));
            },
            [](const DecodedCert& d) { return size_t{d.akiSerialLength}; },
            entry(302, 1, "serial number error")),
        cert_row(
            "authority name text", 255,
            [](size_t n) {
                return with_extension(extension(
                    oid("551d23"), authority_key_id(name_cn(std::string(n, 'A')), {0x01})));
            },
            [](const DecodedCert& d) {
                return text_length(d.akiIssuer[kCommonName].str().c_str());
            },
            kLeftOut),
        cert_row(
            "policy OID", 32,
            [](size_t n) { return with_extension(policy_extension(Bytes(n, 0x2A), "")); },
            [](const DecodedCert& d) { return size_t{d.policies[0].oidLength}; },
            entry(547, 3, "policy oid length error")),
        cert_row(
            "CPS text", 255,
            [](size_t n) {
                return with_extension(policy_extension(hex("2a03"), std::string(n, 'c')));
            },
            [](const DecodedCert& d) { return text_length(d.policies[0].cps.str().c_str()); },
            entry(547, 4, "qualifier length error")),
        // The usage period's times are held in fields of 31 characters, well
        // inside the 64 bytes of the outputs.
        cert_row(
            "usage period time", 31,
            [](size_t n) {
                return with_extension(extension(oid("551d10"), seq({tlv(0x81, Bytes(n, '2'))})));
            },
            [](const DecodedCert& d) { return text_length(d.pkupNotAfter.str().c_str()); },
            entry(540, 4, "time length error")),
        // The value is 29 octets of header before the digest.
        cert_row(
            "hashed root key", 64,
            [](size_t n) {
                return with_extension(extension(oid("672a0700"), Bytes(29 + n, 0x00)));
            },
            [](const DecodedCert& d) { return size_t{d.hashedRootKeyLength}; },
            entry(565, 3, "digest length error")),
        cert_row(
            "private extensions", PKINOVA_PRIVATE_EXTENSIONS,
            [](size_t n) {
                CertPieces p;
                for (size_t i = 0; i < n; ++i) {
                    const Bytes last{static_cast<u8>(i + 1)};
                    p.extensions.push_back(
                        extension(oid("2b0601040183a21f01" + to_hex(last)), kNull));
                }
                return certificate(p);
            },
            [](const DecodedCert& d) { return size_t{d.privateExtensions.count}; },
            entry(557, 1, "private extension count error")),
        cert_row(
            "private OID", PKINOVA_PRIVATE_OID_SIZE,
            [](size_t n) { return with_extension(extension(tlv(0x06, Bytes(n, 0x2B)), kNull)); },
            [](const DecodedCert& d) { return size_t{d.privateExtensions.oidLength[0]}; },
            entry(557, 2, "private oid length error")),
        cert_row(
            "private value", PKINOVA_PRIVATE_VALUE_SIZE,
            [](size_t n) {
                return with_extension(extension(oid("2b0601040183a21f0101"), Bytes(n, 0x07)));
            },
            [](const DecodedCert& d) { return size_t{d.privateExtensions.valueLength[0]}; },
            entry(557, 3, "private value length error")),
    });
    Crypt_GetBMPTable(nullptr);
}

// ---- Revocation lists -------------------------------------------------------------

struct CrlPieces {
    Bytes parameters = kNull;
    Bytes issuer = name_cn("CA");
    Bytes entrySerial = tlv(0x02, {0x01});
    Bytes entryExtension;  // one entry extension, or none
    Bytes listExtension;   // one list extension, or none
};

// A list of one entry with a made-up signature.
Bytes revocation_list(const CrlPieces& p) {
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

    // Init's result; a list that opens is read to its end and closed.
    uint32_t run(const Bytes& der) {
        auto i = [this](int f) { return issuer[f].text(); };
        const uint32_t result =
            Crypt_Decode_Crl_Init(&handle, der.data(), static_cast<int32_t>(der.size()), &version,
                                  &algorithm, parameters.data(), &parametersLength, i(0), i(1),
                                  i(2), i(3), i(4), i(5), i(6), i(7), i(8), i(9), i(10), i(11),
                                  i(12), i(13), i(14), i(15), thisUpdate.text(), nextUpdate.text());
        if (result != 0) return result;
        Crypt_Decode_Crl_Update(handle, serial.data(), &serialLength, revocationDate.text(),
                                &entrySelector, &entryCritical, &reason, invalidityDate.text());
        auto a = [this](int f) { return authorityName[f].text(); };
        Crypt_Decode_Crl_Final(handle, &listSelector, &listCritical, a(0), a(1), a(2), a(3), a(4),
                               a(5), a(6), a(7), a(8), a(9), a(10), a(11), a(12), a(13), a(14),
                               a(15), authoritySerial.data(), &authoritySerialLength,
                               crlNumber.data(), &crlNumberLength);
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

Width crl_row(const char* name, size_t width, void (*change)(CrlPieces&, size_t),
              std::function<size_t(const DecodedCrlOutputs&)> length, const std::string& entry) {
    return {
        name, width,
        [=](size_t n) {
            CrlPieces p;
            change(p, n);
            DecodedCrlOutputs d;
            const uint32_t result = d.run(revocation_list(p));
            return Outcome{result, result == 0 ? length(d) : 0, d.guards_intact(), d.untouched()};
        },
        entry};
}

TEST(BoundsSweep, RevocationListOutputs) {
    sweep({
        crl_row(
            "signature parameters", 1024,
            [](CrlPieces& p, size_t n) { p.parameters = element_of_size(n); },
            [](const DecodedCrlOutputs& d) { return size_t{d.parametersLength}; },
            entry(304, 1, "parameters too length")),
        crl_row(
            "issuer text", 255,
            [](CrlPieces& p, size_t n) { p.issuer = name_cn(std::string(n, 'I')); },
            [](const DecodedCrlOutputs& d) {
                return text_length(d.issuer[kCommonName].str().c_str());
            },
            kLeftOut),
        crl_row(
            "entry serial", 128,
            [](CrlPieces& p, size_t n) { p.entrySerial = tlv(0x02, integer_content(n)); },
            [](const DecodedCrlOutputs& d) { return size_t{d.serialLength}; },
            entry(302, 1, "serial number error")),
        // The invalidity date is handed out as the list carries it, Z and all.
        crl_row(
            "invalidity date", 63,
            [](CrlPieces& p, size_t n) {
                p.entryExtension = extension(oid("551d18"), tlv(0x18, Bytes(n, '2')));
            },
            [](const DecodedCrlOutputs& d) { return text_length(d.invalidityDate.str().c_str()); },
            entry(914, 2, "invalidity date too long")),
        crl_row(
            "CRL number", 128,
            [](CrlPieces& p, size_t n) {
                p.listExtension = extension(oid("551d14"), tlv(0x02, integer_content(n)));
            },
            [](const DecodedCrlOutputs& d) { return size_t{d.crlNumberLength}; },
            entry(919, 2, "crl number too long")),
        crl_row(
            "authority serial", 128,
            [](CrlPieces& p, size_t n) {
                p.listExtension =
                    extension(oid("551d23"), authority_key_id(name_cn("CA"), integer_content(n)));
            },
            [](const DecodedCrlOutputs& d) { return size_t{d.authoritySerialLength}; },
            entry(302, 1, "serial number error")),
        crl_row(
            "authority name text", 255,
            [](CrlPieces& p, size_t n) {
                p.listExtension = extension(oid("551d23"),
                                            authority_key_id(name_cn(std::string(n, 'A')), {0x01}));
            },
            [](const DecodedCrlOutputs& d) {
                return text_length(d.authorityName[kCommonName].str().c_str());
            },
            kLeftOut),
    });
}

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

Bytes pkcs10(const Bytes& subject, const Bytes& key) {
    const Bytes body = seq({hex("020100"), subject, spki(key), hex("A000")});
    return signed_envelope(body, kMd5WithRsa, key_octets(128));
}

Width pkcs10_row(const char* name, size_t width, std::function<Bytes(size_t)> input,
                 std::function<size_t(const DecodedPkcs10&)> length, const std::string& entry) {
    return {name, width,
            [=](size_t n) {
                DecodedPkcs10 d;
                const uint32_t result = d.run(input(n));
                const bool untouched = d.version == kUntouched && d.keyLength == kUntouched;
                return Outcome{result, result == 0 ? length(d) : 0, d.guards_intact(), untouched};
            },
            entry};
}

struct DecodedNetscape {
    Guarded<PKINOVA_REQUEST_KEY_SIZE> key;
    uint32_t keyLength = kUntouched;
    Guarded<PKINOVA_CHALLENGE_SIZE> challenge;

    uint32_t run(const Bytes& request) {
        return Crypt_Decode_NetscapeCertReq(request.data(), size32(request), key.data(), &keyLength,
                                            challenge.text());
    }
};

Bytes netscape(const Bytes& key, const std::string& challenge) {
    const Bytes body = seq({spki(key), tlv(0x16, text_bytes(challenge))});
    return signed_envelope(body, kMd5WithRsa, key_octets(128));
}

Width netscape_row(const char* name, size_t width, std::function<Bytes(size_t)> input,
                   std::function<size_t(const DecodedNetscape&)> length, const std::string& entry) {
    return {name, width,
            [=](size_t n) {
                DecodedNetscape d;
                const uint32_t result = d.run(input(n));
                const bool untouched = d.keyLength == kUntouched &&
                                       d.key.bytes[0] == Guarded<1>::kGuardByte &&
                                       d.challenge.bytes[0] == Guarded<1>::kGuardByte;
                const bool guards = d.key.guard_intact() && d.challenge.guard_intact();
                return Outcome{result, result == 0 ? length(d) : 0, guards, untouched};
            },
            entry};
}

TEST(BoundsSweep, RequestOutputs) {
    sweep({
        pkcs10_row(
            "PKCS #10 subject text", PKINOVA_NAME_TEXT_SIZE - 1,
            [](size_t n) { return pkcs10(name_cn(std::string(n, 'S')), key_octets(140)); },
            [](const DecodedPkcs10& d) { return text_length(d.names[kCommonName].str().c_str()); },
            kLeftOut),
        pkcs10_row(
            "PKCS #10 public key", PKINOVA_REQUEST_KEY_SIZE,
            [](size_t n) { return pkcs10(name_cn("S"), key_octets(n)); },
            [](const DecodedPkcs10& d) { return size_t{d.keyLength}; },
            entry(310, 1, "subject public key too long")),
        netscape_row(
            "Netscape public key", PKINOVA_REQUEST_KEY_SIZE,
            [](size_t n) { return netscape(key_octets(n), "challenge"); },
            [](const DecodedNetscape& d) { return size_t{d.keyLength}; },
            entry(310, 1, "subject public key too long")),
        netscape_row(
            "Netscape challenge", PKINOVA_CHALLENGE_SIZE - 1,
            [](size_t n) { return netscape(key_octets(140), std::string(n, 'c')); },
            [](const DecodedNetscape& d) { return text_length(d.challenge.str().c_str()); },
            entry(702, 5, "challenge too long")),
    });
}

// ---- Keys -------------------------------------------------------------------------

// The eight outputs of Crypt_Decode_Prikey_Info (the first two also those of
// Crypt_Decode_Pubkey_Info), each as wide as a key field.
struct DecodedKey {
    uint32_t bits = kUntouched;
    Guarded<128> n, e, d;
    Guarded<64> p, q, dp, dq, qi;

    bool guards_intact() const {
        return n.guard_intact() && e.guard_intact() && d.guard_intact() && p.guard_intact() &&
               q.guard_intact() && dp.guard_intact() && dq.guard_intact() && qi.guard_intact();
    }
    // Every output still holds nothing but guard bytes.
    bool untouched() const {
        auto blank = [](const uint8_t* bytes, size_t width) {
            for (size_t i = 0; i < width; ++i)
                if (bytes[i] != Guarded<1>::kGuardByte) return false;
            return true;
        };
        return bits == kUntouched && blank(n.bytes, 128) && blank(e.bytes, 128) &&
               blank(d.bytes, 128) && blank(p.bytes, 64) && blank(q.bytes, 64) &&
               blank(dp.bytes, 64) && blank(dq.bytes, 64) && blank(qi.bytes, 64);
    }
};

// A key field fills its output when the value's first octet lands at the
// output's first byte: the fields are right-aligned.
size_t filled(const uint8_t* field, size_t width) {
    size_t first = 0;
    while (first < width && field[first] == 0) ++first;
    return width - first;
}

// The position of the field under test among the INTEGERs of the key DER
// (0 is the private key's version), and which output receives it.
struct KeyField {
    const char* name;
    size_t place;
    size_t width;
    uint8_t* (*output)(DecodedKey&);
};

Width private_key_row(const KeyField& field) {
    return {field.name, field.width,
            [=](size_t n) {
                // Every other field is one octet long.
                Bytes content = hex("020100");
                for (size_t place = 1; place <= 8; ++place)
                    content = cat({content, integer_of(place == field.place ? n : 1)});
                const Bytes der = tlv(0x30, content);
                DecodedKey k;
                const int32_t result = Crypt_Decode_Prikey_Info(
                    der.data(), size32(der), &k.bits, k.n.data(), k.e.data(), k.d.data(),
                    k.p.data(), k.q.data(), k.dp.data(), k.dq.data(), k.qi.data());
                const size_t decoded = result == 0 ? filled(field.output(k), field.width) : 0;
                return Outcome{result, decoded, k.guards_intact(), k.untouched()};
            },
            kNoEntry, -1};
}

Width public_key_row(const KeyField& field) {
    return {field.name, field.width,
            [=](size_t n) {
                const Bytes der = seq(
                    {integer_of(field.place == 1 ? n : 1), integer_of(field.place == 2 ? n : 1)});
                DecodedKey k;
                const int32_t result = Crypt_Decode_Pubkey_Info(der.data(), size32(der), &k.bits,
                                                                k.n.data(), k.e.data());
                const size_t decoded = result == 0 ? filled(field.output(k), field.width) : 0;
                return Outcome{result, decoded, k.guards_intact(), k.untouched()};
            },
            kNoEntry, -1};
}

TEST(BoundsSweep, KeyOutputs) {
    const KeyField fields[] = {
        {"modulus", 1, 128, [](DecodedKey& k) { return k.n.data(); }},
        {"publicExponent", 2, 128, [](DecodedKey& k) { return k.e.data(); }},
        {"privateExponent", 3, 128, [](DecodedKey& k) { return k.d.data(); }},
        {"prime1", 4, 64, [](DecodedKey& k) { return k.p.data(); }},
        {"prime2", 5, 64, [](DecodedKey& k) { return k.q.data(); }},
        {"exponent1", 6, 64, [](DecodedKey& k) { return k.dp.data(); }},
        {"exponent2", 7, 64, [](DecodedKey& k) { return k.dq.data(); }},
        {"coefficient", 8, 64, [](DecodedKey& k) { return k.qi.data(); }},
    };
    std::vector<Width> rows;
    for (const KeyField& field : fields) rows.push_back(private_key_row(field));
    for (const KeyField& field : {fields[0], fields[1]}) rows.push_back(public_key_row(field));
    sweep(rows);
}

// ---- Certificate items ------------------------------------------------------------

// A certificate whose every handed-out value is at its longest: each item
// stays within the item room and the key comes out whole. A serial of 128
// octets has more decimal digits than the conversion takes, so item 2 fails
// and writes nothing.
TEST(BoundsSweep, CertificateItemsOfTheLongestValues) {
    CertPieces p;
    Bytes serial(128, 0xFF);
    serial[0] = 0x7F;
    p.serial = tlv(0x02, serial);
    Bytes issuer, subject;
    for (const std::string type : {"550406", "55040a", "55040b", "550408", "550403", "550407"}) {
        issuer = cat({issuer, tlv(0x31, seq({oid(type), tlv(0x13, Bytes(255, 'I'))}))});
        subject = cat({subject, tlv(0x31, seq({oid(type), tlv(0x13, Bytes(255, 'S'))}))});
    }
    const Bytes email = seq({oid("2a864886f70d010901"), tlv(0x16, Bytes(255, 'e'))});
    p.issuer = tlv(0x30, cat({issuer, tlv(0x31, email)}));
    p.subject = tlv(0x30, cat({subject, tlv(0x31, email)}));
    p.key = key_octets(1023);
    const Bytes der = certificate(p);

    for (uint32_t item = 1; item <= 21; ++item) {
        SCOPED_TRACE(item);
        Guarded<PKINOVA_CERT_ITEM_SIZE> text;
        uint32_t length = kUntouched;
        const int32_t result =
            Crypt_Get_Char_Info_FromCert(der.data(), size32(der), item, text.text(), &length);
        EXPECT_TRUE(text.guard_intact());
        if (item == 2) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(length, kUntouched);
            EXPECT_EQ(text.bytes[0], Guarded<1>::kGuardByte);
            continue;
        }
        EXPECT_EQ(result, 0) << error_stack();
        if (item >= 4 && item <= 10) {
            EXPECT_EQ(length, 255u);
        } else if (item == 20) {
            EXPECT_EQ(length, 1023u);
        }
    }
}

// A serial whose decimal text has exactly n digits: ten to the power n - 1.
Bytes serial_of_digits(size_t n) {
    BIGNUM* value = nullptr;
    const std::string text = "1" + std::string(n - 1, '0');
    BN_dec2bn(&value, text.c_str());
    Bytes octets(static_cast<size_t>(BN_num_bytes(value)) + 1,
                 0x00);  // a leading 00 keeps it positive
    BN_bn2bin(value, octets.data() + 1);
    BN_free(value);
    return tlv(0x02, octets);
}

TEST(BoundsSweep, CertificateItemOutputs) {
    const auto with_key = [](size_t n) {
        CertPieces p;
        p.key = key_octets(n);
        return certificate(p);
    };
    const std::string refused = entry(310, 1, "subject public key too long");
    sweep({
        // The decimal conversion takes values of up to 128 digits; a longer
        // one fails the item without an entry of its own.
        {"Crypt_Get_Char_Info_FromCert item 2", 128,
         [](size_t n) {
             CertPieces p;
             p.serial = serial_of_digits(n);
             const Bytes der = certificate(p);
             Guarded<PKINOVA_CERT_ITEM_SIZE> text;
             uint32_t length = kUntouched;
             const int32_t result =
                 Crypt_Get_Char_Info_FromCert(der.data(), size32(der), 2, text.text(), &length);
             return Outcome{result, result == 0 ? length : 0, text.guard_intact(),
                            length == kUntouched && text.bytes[0] == Guarded<1>::kGuardByte};
         },
         kNoEntry, -1},
        {"Crypt_Get_PubKey_FromCert", 1023,
         [=](size_t n) {
             const Bytes der = with_key(n);
             Guarded<1024> key;
             uint32_t length = kUntouched;
             const uint32_t result =
                 Crypt_Get_PubKey_FromCert(der.data(), size32(der), key.data(), &length);
             // The key goes through the certificate decoder, which empties it
             // before anything else.
             return Outcome{result, result == 0 ? length : 0, key.guard_intact(),
                            length == 0 && key.bytes[1] == Guarded<1>::kGuardByte};
         },
         refused},
        {"Crypt_Get_Char_Info_FromCert item 20", 1023,
         [=](size_t n) {
             const Bytes der = with_key(n);
             Guarded<PKINOVA_CERT_ITEM_SIZE> text;
             uint32_t length = kUntouched;
             const int32_t result =
                 Crypt_Get_Char_Info_FromCert(der.data(), size32(der), 20, text.text(), &length);
             return Outcome{result, result == 0 ? length : 0, text.guard_intact(),
                            length == kUntouched && text.bytes[0] == Guarded<1>::kGuardByte};
         },
         refused},
    });
}

// ---- Frame, PEM, digests and keys -------------------------------------------------

// Sixteen entries of the longest kind fill the error buffer's room.
TEST(BoundsSweep, ErrorStackOfSixteenLongestEntries) {
    Clear_Err();
    const std::string text(200, 'x');
    for (int i = 0; i < 17; ++i) Push_Err(4294967295u, 4294967295u, text.c_str());
    Guarded<PKINOVA_ERR_BUFFER_SIZE> buffer;
    EXPECT_EQ(Crypt_Get_Err(buffer.text()), 0u);
    EXPECT_EQ(buffer.str().size(), 16u * 127u);
    EXPECT_TRUE(buffer.guard_intact());
    Clear_Err();
}

// PEM armour in exactly the room its length formula gives, and DER back in
// three bytes for every four symbols, around every line and group boundary.
TEST(BoundsSweep, PemConversionsWithinTheirRoom) {
    const std::string header = "-----BEGIN CERTIFICATE-----", footer = "-----END CERTIFICATE-----";
    for (size_t n = 0; n <= 200; ++n) {
        SCOPED_TRACE(n);
        const Bytes der = key_octets(n);
        const size_t symbols = 4 * ((n + 2) / 3);
        const size_t lines = (symbols + 63) / 64;
        const size_t room = header.size() + footer.size() + symbols + 2 * lines + 5;
        Bytes pem(room + 16, 0xA5);
        uint32_t pemLength = kUntouched;
        ASSERT_EQ(DER2PEM_data_format(der.data(), size32(der), reinterpret_cast<char*>(pem.data()),
                                      &pemLength, header.c_str(), footer.c_str()),
                  0u);
        EXPECT_LE(pemLength, room);
        EXPECT_EQ(Bytes(pem.begin() + static_cast<long>(room), pem.end()), Bytes(16, 0xA5));

        // The bare Base64 alone is what the DER room is counted from.
        const std::string armoured(reinterpret_cast<const char*>(pem.data()), pemLength);
        Bytes back(3 * symbols / 4 + 16, 0xA5);
        uint32_t derLength = kUntouched;
        ASSERT_EQ(
            PEM2DER_data_format(armoured.c_str(), size32(Bytes(armoured.begin(), armoured.end())),
                                back.data(), &derLength),
            0u)
            << error_stack();
        EXPECT_EQ(Bytes(back.begin(), back.begin() + derLength), der);
        EXPECT_EQ(Bytes(back.end() - 16, back.end()), Bytes(16, 0xA5));
    }
}

// Digests and encoded hashes in exactly their documented widths.
TEST(BoundsSweep, DigestOutputs) {
    const Bytes data = key_octets(1000);
    const struct {
        int32_t algorithm;
        size_t digest, encoded;
    } rows[] = {{1, 16, 34}, {7, 16, 34}, {2, 16, 34}, {5, 16, 34}, {3, 20, 35}, {6, 20, 35}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.algorithm);
        Bytes digest(row.digest + 16, 0xA5), encoded(row.encoded + 16, 0xA5);
        uint32_t digestLength = 0, encodedLength = 0;
        ASSERT_EQ(
            Crypt_Gen_Hash(row.algorithm, data.data(), size32(data), digest.data(), &digestLength),
            0u);
        ASSERT_EQ(Crypt_Gen_Encoded_Hash(row.algorithm, data.data(), size32(data), encoded.data(),
                                         &encodedLength),
                  0u);
        EXPECT_EQ(digestLength, row.digest);
        EXPECT_EQ(encodedLength, row.encoded);
        EXPECT_EQ(Bytes(digest.end() - 16, digest.end()), Bytes(16, 0xA5));
        EXPECT_EQ(Bytes(encoded.end() - 16, encoded.end()), Bytes(16, 0xA5));
    }
}

// ---- Callers' arguments -----------------------------------------------------------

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

void sweep_arguments(const std::vector<ArgumentWidth>& rows) {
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
std::string time_text(size_t n) {
    std::string text = "20250101000000";
    text.resize(n, '0');
    return text;
}

class BoundsSweepArguments : public CertKeys {
protected:
    // The root key file under a path of exactly n characters.
    static std::string key_path(size_t n) {
        std::string path = dir_ + "/";
        path.resize(n, 'k');
        std::error_code ignored;
        std::filesystem::copy_file(rootKey_, path, std::filesystem::copy_options::skip_existing,
                                   ignored);
        return path;
    }

    static Outcome encode(const CertArgs& a) {
        Guarded<PKINOVA_CERT_SIZE> out;
        uint32_t length = kUntouched;
        const uint32_t result = encode_cert(a, out.data(), &length);
        const bool untouched = length == kUntouched && out.bytes[0] == Guarded<1>::kGuardByte;
        return Outcome{result, length, out.guard_intact(), untouched};
    }

    static ArgumentWidth cert_row(const char* name, size_t limit, void (*change)(CertArgs&, size_t),
                                  const std::string& entry, const char* coveredBy = nullptr) {
        return {name, limit,
                [=](size_t n) {
                    CertArgs a = leaf_args();
                    change(a, n);
                    return encode(a);
                },
                entry, coveredBy};
    }
};

const char* const kCertRefusals = "CertFunctions.ArgumentsBeyondTheirFieldsAreRefused";
constexpr uint32_t kAkiBit = 0x001, kKeyUsageBit = 0x002, kPkupBit = 0x004, kPoliciesBit = 0x008,
                   kHashedRootBit = 0x080;

TEST_F(BoundsSweepArguments, EncodeCert) {
    sweep_arguments({
        cert_row(
            "serial", 128, [](CertArgs& a, size_t n) { a.serial = Bytes(n, 0x11); },
            entry(322, 1, "serial number too long"), kCertRefusals),
        cert_row(
            "parameters", 1024, [](CertArgs& a, size_t n) { a.parameters = element_of_size(n); },
            entry(322, 2, "parameters too long"), kCertRefusals),
        cert_row(
            "issuer text", 255,
            [](CertArgs& a, size_t n) { a.issuer[kTitle] = std::string(n, 'i'); },
            entry(322, 3, "issuer name too long"), kCertRefusals),
        cert_row(
            "notBefore", 63, [](CertArgs& a, size_t n) { a.notBefore = time_text(n); },
            entry(322, 4, "validity too long")),
        cert_row(
            "notAfter", 63,
            [](CertArgs& a, size_t n) {
                a.notAfter = time_text(n);
                a.notAfter[0] = '3';
            },
            entry(322, 4, "validity too long"), kCertRefusals),
        cert_row(
            "subject text", 255, [](CertArgs& a, size_t n) { a.subject[15] = std::string(n, 's'); },
            entry(322, 5, "subject name too long"), kCertRefusals),
        cert_row(
            "public key", 1024, [](CertArgs& a, size_t n) { a.publicKey = key_octets(n); },
            entry(322, 6, "public key too long"), kCertRefusals),
        cert_row(
            "authority name text", 255,
            [](CertArgs& a, size_t n) {
                a.extensions = kAkiBit | kKeyUsageBit;
                a.keyUsage = 1;
                a.akiIssuer[kCommonName] = std::string(n, 'a');
                a.akiSerial = hex("01");
            },
            entry(322, 7, "authority name too long")),
        cert_row(
            "authority serial", 128,
            [](CertArgs& a, size_t n) {
                a.extensions = kAkiBit | kKeyUsageBit;
                a.keyUsage = 1;
                a.akiSerial = Bytes(n, 0x22);
            },
            entry(322, 8, "authority serial too long"), kCertRefusals),
        cert_row(
            "policy OID", 32,
            [](CertArgs& a, size_t n) {
                a.extensions = kPoliciesBit;
                a.policies[0] = {Bytes(n, 0x2A), ""};
            },
            entry(322, 9, "policy too long"), kCertRefusals),
        cert_row(
            "CPS text", 255,
            [](CertArgs& a, size_t n) {
                a.extensions = kPoliciesBit;
                a.policies[0] = {hex("2a0304"), std::string(n, 'c')};
            },
            entry(322, 10, "CPS too long"), kCertRefusals),
        cert_row(
            "usage period notBefore", 30,
            [](CertArgs& a, size_t n) {
                a.extensions = kPkupBit;
                a.pkupNotBefore = time_text(n);
            },
            entry(322, 11, "usage period too long"), kCertRefusals),
        cert_row(
            "usage period notAfter", 30,
            [](CertArgs& a, size_t n) {
                a.extensions = kPkupBit;
                a.pkupNotAfter = time_text(n);
            },
            entry(322, 11, "usage period too long")),
        cert_row(
            "hashed root key", 64,
            [](CertArgs& a, size_t n) {
                a.extensions = kHashedRootBit;
                a.hashedRootKey = Bytes(n, 0x33);
            },
            entry(322, 12, "hashed root key too long"), kCertRefusals),
        cert_row(
            "key reference", 127, [](CertArgs& a, size_t n) { a.keyReference = key_path(n); },
            entry(322, 13, "key reference too long"), kCertRefusals),
        cert_row(
            "second text", 127, [](CertArgs& a, size_t n) { a.secondText = std::string(n, 't'); },
            entry(322, 13, "key reference too long")),
    });
}

// The largest certificate is PKINOVA_CERT_SIZE bytes: names fill most of it
// and the public key, whose length adds octet for octet, makes up the rest.
TEST_F(BoundsSweepArguments, CertificateOfExactlyItsRoom) {
    CertArgs a = leaf_args();
    for (std::string& field : a.issuer) field = std::string(255, 'i');
    auto length_with = [&](size_t keyLength) {
        a.publicKey = key_octets(keyLength);
        return encode(a).decoded;
    };
    // Subject fields are added while one more still leaves room for the key
    // to make up the difference.
    for (std::string& field : a.subject) {
        const std::string kept = field;
        field = std::string(255, 's');
        if (length_with(256) + 300 > PKINOVA_CERT_SIZE) {
            field = kept;
            break;
        }
    }
    const size_t keyLength = 256 + (PKINOVA_CERT_SIZE - length_with(256));
    a.publicKey = key_octets(keyLength);
    const Outcome fits = encode(a);
    ASSERT_EQ(fits.result, 0) << error_stack();
    EXPECT_EQ(fits.decoded, size_t{PKINOVA_CERT_SIZE});
    EXPECT_TRUE(fits.guardsIntact);

    a.publicKey = key_octets(keyLength + 1);
    const Outcome over = encode(a);
    EXPECT_EQ(over.result, 1);
    EXPECT_EQ(first_error(), entry(317, 7, "certificate too long")) << error_stack();
    EXPECT_TRUE(over.untouched);
    EXPECT_TRUE(over.guardsIntact);
}

// The staged revocation-list calls with every argument small but one.
struct CrlCall {
    Bytes parameters = kNull;
    NameTexts issuer = name_of({{kCN, "CA"}});
    std::string thisUpdate = "20240101000000", nextUpdate = "20240201000000";
    Bytes serial = {0x01};
    std::string revocationDate = "20240105000000";
    int32_t entrySelector = 0, entryCritical = 0;
    std::string invalidityDate;
    int32_t listSelector = 0;
    NameTexts authority;
    Bytes authoritySerial, crlNumber;
    std::string keyText, secondText;
    size_t entries = 1;

    // Final's output gets exactly the room the interface documents.
    Outcome run() {
        const auto& i = issuer;
        Crypt_Encode_Crl_Init(1, 2, parameters.data(), size32(parameters), i[0].c_str(),
                              i[1].c_str(), i[2].c_str(), i[3].c_str(), i[4].c_str(), i[5].c_str(),
                              i[6].c_str(), i[7].c_str(), i[8].c_str(), i[9].c_str(), i[10].c_str(),
                              i[11].c_str(), i[12].c_str(), i[13].c_str(), i[14].c_str(),
                              i[15].c_str(), thisUpdate.c_str(), nextUpdate.c_str());
        for (size_t e = 0; e < entries; ++e) {
            const uint32_t result =
                Crypt_Encode_Crl_Update(serial.data(), size32(serial), revocationDate.c_str(),
                                        entrySelector, entryCritical, 0x02, invalidityDate.c_str());
            if (result != 0) return Outcome{result, 0, true, true};
        }
        const size_t room = PKINOVA_CRL_FIXED_SIZE + PKINOVA_CRL_ENTRY_SIZE * entries;
        Bytes out(room + 16, Guarded<1>::kGuardByte);
        uint32_t length = kUntouched;
        const auto& k = authority;
        const uint32_t result = Crypt_Encode_Crl_Final(
            listSelector, 0x1001, k[0].c_str(), k[1].c_str(), k[2].c_str(), k[3].c_str(),
            k[4].c_str(), k[5].c_str(), k[6].c_str(), k[7].c_str(), k[8].c_str(), k[9].c_str(),
            k[10].c_str(), k[11].c_str(), k[12].c_str(), k[13].c_str(), k[14].c_str(),
            k[15].c_str(), authoritySerial.data(), static_cast<int32_t>(authoritySerial.size()),
            crlNumber.data(), size32(crlNumber), keyText.c_str(), secondText.c_str(), out.data(),
            &length);
        bool guard = true;
        for (size_t at = room; at < out.size(); ++at) guard = guard && out[at] == out[room];
        const bool untouched = length == kUntouched && out[0] == Guarded<1>::kGuardByte;
        return Outcome{result, length, guard, untouched};
    }
};

const char* const kCrlRefusals = "CrlFunctions.ArgumentsBeyondTheirLimitsAreRefused";
const char* const kCrlFinalRefusals = "CrlFunctions.FinalFailuresKeepTheList";

TEST_F(BoundsSweepArguments, EncodeRevocationList) {
    auto row = [](const char* name, size_t limit, void (*change)(CrlCall&, size_t),
                  const std::string& entry, const char* coveredBy = nullptr) {
        return ArgumentWidth{name, limit,
                             [=](size_t n) {
                                 CrlCall call;
                                 call.keyText = rootKey_;
                                 change(call, n);
                                 return call.run();
                             },
                             entry, coveredBy};
    };
    sweep_arguments({
        row(
            "parameters", 1024, [](CrlCall& c, size_t n) { c.parameters = element_of_size(n); },
            entry(942, 1, "parameters too long")),
        row(
            "issuer text", 255, [](CrlCall& c, size_t n) { c.issuer[kOU] = std::string(n, 'i'); },
            entry(942, 2, "issuer text too long"), kCrlRefusals),
        row(
            "thisUpdate", 63, [](CrlCall& c, size_t n) { c.thisUpdate = time_text(n); },
            entry(942, 3, "time text too long")),
        row(
            "nextUpdate", 63,
            [](CrlCall& c, size_t n) {
                c.nextUpdate = time_text(n);
                c.nextUpdate[3] = '6';
            },
            entry(942, 4, "time text too long")),
        row(
            "entry serial", 128, [](CrlCall& c, size_t n) { c.serial = Bytes(n, 0x44); },
            entry(942, 5, "serial number too long"), kCrlRefusals),
        row(
            "revocation date", 63, [](CrlCall& c, size_t n) { c.revocationDate = time_text(n); },
            entry(942, 6, "time text too long"), kCrlRefusals),
        row(
            "invalidity date", 30,
            [](CrlCall& c, size_t n) {
                c.entrySelector = 0x0800;
                c.invalidityDate = time_text(n);
            },
            entry(942, 7, "invalidity date too long"), kCrlRefusals),
        row(
            "authority name text", 255,
            [](CrlCall& c, size_t n) {
                c.listSelector = 0x0001;
                c.authority[kCommonName] = std::string(n, 'a');
                c.authoritySerial = {0x01};
            },
            entry(942, 8, "issuer text too long")),
        row(
            "authority serial", 128,
            [](CrlCall& c, size_t n) {
                c.listSelector = 0x0001;
                c.authority[kCommonName] = "CA";
                c.authoritySerial = Bytes(n, 0x55);
            },
            entry(942, 9, "serial number too long"), kCrlFinalRefusals),
        row(
            "CRL number", 128,
            [](CrlCall& c, size_t n) {
                c.listSelector = 0x1000;
                c.crlNumber = Bytes(n, 0x66);
            },
            entry(942, 10, "crl number too long"), kCrlFinalRefusals),
        row(
            "key text", 127, [](CrlCall& c, size_t n) { c.keyText = key_path(n); },
            entry(942, 11, "key text too long")),
        row(
            "second key text", 127,
            [](CrlCall& c, size_t n) { c.secondText = std::string(n, 't'); },
            entry(942, 11, "key text too long")),
    });
}

// A list with every argument at its longest stays within the room the
// interface documents for its number of entries.
TEST_F(BoundsSweepArguments, RevocationListWithinItsRoom) {
    for (const size_t entries : {1u, 300u}) {
        SCOPED_TRACE(entries);
        CrlCall call;
        call.keyText = rootKey_;
        call.entries = entries;
        call.parameters = element_of_size(1024);
        for (std::string& field : call.issuer) field = std::string(255, 'i');
        for (std::string& field : call.authority) field = std::string(255, 'a');
        call.serial = Bytes(128, 0xFF);
        call.entrySelector = call.entryCritical = 0x0C00;
        call.invalidityDate = time_text(30);
        call.listSelector = 0x1001;
        call.authoritySerial = Bytes(128, 0xFF);
        call.crlNumber = Bytes(128, 0xFF);
        const Outcome outcome = call.run();
        EXPECT_EQ(outcome.result, 0) << error_stack();
        EXPECT_TRUE(outcome.guardsIntact);
    }
}

// Crypt_Encode_Pkcs10 with every argument small but one.
struct Pkcs10Call {
    NameTexts names = name_of({{kCN, "Alice"}});
    Bytes key = key_octets(140);
    std::string keyName, secondText;

    Outcome run() {
        Guarded<PKINOVA_PKCS10_SIZE> out;
        uint32_t length = kUntouched;
        const auto n = [this](int i) { return names[i].c_str(); };
        const uint32_t result =
            Crypt_Encode_Pkcs10(0, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9),
                                n(10), n(11), n(12), n(13), n(14), n(15), key.data(), size32(key),
                                keyName.c_str(), secondText.c_str(), out.data(), &length);
        const bool untouched = length == kUntouched && out.bytes[0] == Guarded<1>::kGuardByte;
        return Outcome{result, length, out.guard_intact(), untouched};
    }
};

TEST_F(BoundsSweepArguments, EncodePkcs10) {
    const char* const covered = "Pkcs10Encode.FailuresWriteNothing";
    auto row = [&](const char* name, size_t limit, void (*change)(Pkcs10Call&, size_t)) {
        return ArgumentWidth{name, limit,
                             [=](size_t n) {
                                 Pkcs10Call call;
                                 call.keyName = rootKey_;
                                 change(call, n);
                                 return call.run();
                             },
                             "", covered};
    };
    sweep_arguments({
        row("subject text", 255,
            [](Pkcs10Call& c, size_t n) { c.names[kEmail] = std::string(n, 'e'); }),
        row("public key", 1024, [](Pkcs10Call& c, size_t n) { c.key = key_octets(n); }),
        row("key name", 127, [](Pkcs10Call& c, size_t n) { c.keyName = key_path(n); }),
        row("second text", 127,
            [](Pkcs10Call& c, size_t n) { c.secondText = std::string(n, 't'); }),
    });
    // Everything at its longest at once still fits the request's room.
    Pkcs10Call call;
    call.keyName = key_path(127);
    for (std::string& field : call.names) field = std::string(255, 'n');
    call.key = key_octets(1024);
    call.secondText = std::string(127, 't');
    const Outcome outcome = call.run();
    EXPECT_EQ(outcome.result, 0) << error_stack();
    EXPECT_TRUE(outcome.guardsIntact);
}

// Key pairs, signatures, blocks and envelopes in exactly the room the
// interface documents for each output.
TEST_F(BoundsSweepArguments, CryptoOutputsWithinTheirRoom) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Guarded<140> publicDer;
        Guarded<611> privateDer;
        uint32_t publicLength = 0, privateLength = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair("keypair.out", "", publicDer.data(), &publicLength,
                                      privateDer.data(), &privateLength),
                  0u);
        EXPECT_TRUE(publicDer.guard_intact());
        EXPECT_TRUE(privateDer.guard_intact());
    }
    Guarded<140> filePublic;
    uint32_t filePublicLength = 0;
    ASSERT_EQ(Crypt_GetRSAPublicKey(rootKey_.c_str(), "", filePublic.data(), &filePublicLength),
              0u);
    EXPECT_TRUE(filePublic.guard_intact());

    KeyPair pair;
    ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair));
    const Bytes& pub = pair.public_der;
    const Bytes& priv = pair.private_der;
    const Bytes data = key_octets(117);  // the most a 1024-bit block carries
    uint32_t length = 0;

    Guarded<128> signature, fileSignature;
    ASSERT_EQ(Crypt_Gen_Signature_By_Prikey(3, priv.data(), size32(priv), data.data(), size32(data),
                                            signature.data(), &length),
              0u);
    ASSERT_EQ(Crypt_Gen_Signature(3, rootKey_.c_str(), "", data.data(), size32(data),
                                  fileSignature.data(), &length),
              0u);
    EXPECT_TRUE(signature.guard_intact());
    EXPECT_TRUE(fileSignature.guard_intact());

    using Block =
        uint32_t (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*, const uint8_t*, uint32_t);
    const struct {
        const char* name;
        Block seal, open;
        const Bytes &sealKey, &openKey;
    } blocks[] = {
        {"public then private", Crypt_Asyn_Enc_Data_By_Pubkey, Crypt_Asyn_Dec_Data_By_Prikey, pub,
         priv},
        {"private then public", Crypt_Asyn_Enc_Data_By_Prikey, Crypt_Asyn_Dec_Data_By_Pubkey, priv,
         pub},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        Guarded<128> sealed, opened;
        uint32_t sealedLength = 0, openedLength = 0;
        ASSERT_EQ(b.seal(data.data(), size32(data), sealed.data(), &sealedLength, b.sealKey.data(),
                         size32(b.sealKey)),
                  0u);
        ASSERT_EQ(b.open(sealed.data(), sealedLength, opened.data(), &openedLength,
                         b.openKey.data(), size32(b.openKey)),
                  0u);
        EXPECT_EQ(opened.prefix(openedLength), data);
        EXPECT_TRUE(sealed.guard_intact());
        EXPECT_TRUE(opened.guard_intact());
    }

    const Bytes sessionKey = key_octets(16);
    for (size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const Bytes plain = key_octets(n);
        const size_t padded = n - n % 8 + 8;
        auto guarded = [](size_t room) { return Bytes(room + 16, 0xA5); };
        auto guard_of = [](const Bytes& out) { return Bytes(out.end() - 16, out.end()); };

        Bytes sealed = guarded(padded);
        uint32_t sealedLength = 0;
        ASSERT_EQ(Crypt_Enc_Data_S(plain.data(), size32(plain), sealed.data(), &sealedLength,
                                   sessionKey.data()),
                  0u);
        EXPECT_EQ(guard_of(sealed), Bytes(16, 0xA5));
        Bytes opened = guarded(sealedLength);
        uint32_t openedLength = 0;
        ASSERT_EQ(Crypt_Dec_Data_S(sealed.data(), sealedLength, opened.data(), &openedLength,
                                   sessionKey.data()),
                  0u);
        EXPECT_EQ(Bytes(opened.begin(), opened.begin() + openedLength), plain);
        EXPECT_EQ(guard_of(opened), Bytes(16, 0xA5));

        Bytes envelope = guarded(128 + padded);
        uint32_t envelopeLength = 0;
        ASSERT_EQ(Crypt_Enc_Data(plain.data(), size32(plain), envelope.data(), &envelopeLength,
                                 pub.data(), size32(pub)),
                  0u);
        EXPECT_EQ(guard_of(envelope), Bytes(16, 0xA5));
        Bytes contents = guarded(envelopeLength);
        uint32_t contentsLength = 0;
        ASSERT_EQ(Crypt_Dec_Data_By_Prikey(envelope.data(), envelopeLength, contents.data(),
                                           &contentsLength, priv.data(), size32(priv)),
                  0u);
        EXPECT_EQ(Bytes(contents.begin(), contents.begin() + contentsLength), plain);
        EXPECT_EQ(guard_of(contents), Bytes(16, 0xA5));

        // The same through the key file, with an envelope for its key.
        Bytes rootEnvelope = guarded(128 + padded);
        ASSERT_EQ(Crypt_Enc_Data(plain.data(), size32(plain), rootEnvelope.data(), &envelopeLength,
                                 filePublic.data(), filePublicLength),
                  0u);
        Bytes fileContents = guarded(envelopeLength);
        ASSERT_EQ(Crypt_Dec_Data(rootEnvelope.data(), envelopeLength, fileContents.data(),
                                 &contentsLength, rootKey_.c_str()),
                  0u);
        EXPECT_EQ(Bytes(fileContents.begin(), fileContents.begin() + contentsLength), plain);
        EXPECT_EQ(guard_of(fileContents), Bytes(16, 0xA5));
    }
}

// The certificates-only PKCS #7 message in setLength + 49 bytes, for sets
// on both sides of every length-field size.
TEST(BoundsSweep, Pkcs7ChainWithinItsRoom) {
    for (const size_t length :
         {2u, 100u, 127u, 128u, 200u, 255u, 256u, 4100u, 65000u, 65535u, 65536u, 70000u}) {
        SCOPED_TRACE(length);
        Bytes set(length, 0x30);
        set[0] = 0x31;
        Bytes out(length + 49 + 16, 0xA5);
        uint32_t outLength = 0;
        ASSERT_EQ(Crypt_Gen_Ie_Cert_Chain(set.data(), size32(set), out.data(), &outLength), 0u)
            << error_stack();
        EXPECT_LE(outLength, length + 49);
        EXPECT_EQ(Bytes(out.end() - 16, out.end()), Bytes(16, 0xA5));
    }
}

}  // namespace
