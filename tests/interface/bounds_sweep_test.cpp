// Every fixed-width output of the decoding exports against crafted inputs
// whose decoded value is exactly as wide as its output, and one wider. The
// value that fits is handed out whole; the one that does not is refused with
// the failure result and its error entry, or, where a name attribute is too
// long for its field, left out. Every output is followed by guard bytes that
// must stay as they were either way.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interface/bounds_sweep.h"

namespace {

// ---- Certificates -----------------------------------------------------------------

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

TEST(DecodedWidths, CertificateOutputs) {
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

TEST(DecodedWidths, RevocationListOutputs) {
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

TEST(DecodedWidths, RequestOutputs) {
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
    return {
        field.name, field.width,
        [=](size_t n) {
            // Every other field is one octet long.
            Bytes content = hex("020100");
            for (size_t place = 1; place <= 8; ++place)
                content = cat({content, integer_of(place == field.place ? n : 1)});
            const Bytes der = tlv(0x30, content);
            DecodedKey k;
            const int32_t result = Crypt_Decode_Prikey_Info(
                der.data(), size32(der), &k.bits, k.n.data(), k.e.data(), k.d.data(), k.p.data(),
                k.q.data(), k.dp.data(), k.dq.data(), k.qi.data());
            const size_t decoded = result == 0 ? filled(field.output(k), field.width) : 0;
            return Outcome{result, decoded, k.guards_intact(), k.untouched()};
        },
        // A modulus one octet over makes a key wider than 1024 bits,
        // refused with an entry of the export's own.
        field.place == 1 ? "func_no = 958 err_no = 1 err_msg = key wider than 1024 bits" : kNoEntry,
        -1};
}

Width public_key_row(const KeyField& field) {
    return {
        field.name, field.width,
        [=](size_t n) {
            const Bytes der =
                seq({integer_of(field.place == 1 ? n : 1), integer_of(field.place == 2 ? n : 1)});
            DecodedKey k;
            const int32_t result =
                Crypt_Decode_Pubkey_Info(der.data(), size32(der), &k.bits, k.n.data(), k.e.data());
            const size_t decoded = result == 0 ? filled(field.output(k), field.width) : 0;
            return Outcome{result, decoded, k.guards_intact(), k.untouched()};
        },
        // A modulus one octet over makes a key wider than 1024 bits,
        // refused with an entry of the export's own.
        field.place == 1 ? "func_no = 957 err_no = 1 err_msg = key wider than 1024 bits" : kNoEntry,
        -1};
}

TEST(DecodedWidths, KeyOutputs) {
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
TEST(DecodedWidths, CertificateItemsOfTheLongestValues) {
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
    std::string text(n, '0');
    text[0] = '1';
    BN_dec2bn(&value, text.c_str());
    Bytes octets(static_cast<size_t>(BN_num_bytes(value)) + 1,
                 0x00);  // a leading 00 keeps it positive
    BN_bn2bin(value, octets.data() + 1);
    BN_free(value);
    return tlv(0x02, octets);
}

TEST(DecodedWidths, CertificateItemOutputs) {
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

// ---- Verification ------------------------------------------------------------------

// An OpenSSL key of `bits` bits whose public exponent is `exponentOctets`
// long, so that its public key DER grows with it.
std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_with_exponent(size_t exponentOctets,
                                                                      int bits) {
    Bytes exponent(exponentOctets, 0x00);
    exponent[0] = 0x41;
    exponent.back() = 0x01;  // odd
    BIGNUM* e = BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(context, bits) == 1 &&
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, e) == 1) {
        EVP_PKEY_keygen(context, &key);
    }
    EVP_PKEY_CTX_free(context);
    BN_free(e);
    return {key, &EVP_PKEY_free};
}

Bytes public_der(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int length = i2d_PublicKey(key, &der);
    Bytes out(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return out;
}

Bytes sha1_rsa_signature(EVP_PKEY* key, const Bytes& data) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    Bytes signature;
    if (EVP_DigestSignInit(context, nullptr, EVP_sha1(), nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &length, data.data(), data.size()) == 1) {
        signature.resize(length);
        EVP_DigestSign(context, signature.data(), &length, data.data(), data.size());
    }
    EVP_MD_CTX_free(context);
    return signature;
}

// The root certificate's public key DER is taken up to the 1023 bytes the
// certificate decoder returns, enough for any RSA key of up to 4096 bits with
// a short exponent; a longer one is refused with the certificate and the
// leaf does not verify. Under a 4096-bit modulus, exponents of 498 and 499
// octets make key DERs of 1023 and 1024 bytes; the leaf is signed by that
// key.
TEST(DecodedWidths, RootKeyOfCertificateVerification) {
    sweep({{"root public key DER", 1023,
            [](size_t n) {
                const auto key = key_with_exponent(n - 525, 4096);
                const Bytes keyDer = public_der(key.get());
                EXPECT_EQ(keyDer.size(), n);
                CertPieces root;
                root.key = keyDer;
                CertPieces leaf;
                const Bytes body = certificate_body(leaf);
                leaf.signature = sha1_rsa_signature(key.get(), body);
                const Bytes rootDer = certificate(root), leafDer = certificate(leaf);
                const uint32_t result = Crypt_Ver_Cert_ByRootCert(leafDer.data(), size32(leafDer),
                                                                  rootDer.data(), size32(rootDer));
                return Outcome{result, result == 0 ? n : 0, true, true};
            },
            entry(310, 1, "subject public key too long")}});
}

}  // namespace
