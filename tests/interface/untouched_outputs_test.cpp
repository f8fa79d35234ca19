// Outputs a decoding call leaves as the caller set them: the results of an
// extension the certificate does not carry, the reason and invalidity date
// of an entry without them, the authority key identifier and CRL number of
// a list without them, and every output of a call that fails. Each output
// starts as guard bytes; after the call, every output whose bytes changed
// is named, and the names must be exactly those of the outputs the call
// writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interface/bounds_sweep.h"

namespace {

using Names = std::vector<std::string>;

// Outputs and the bytes each must still hold.
class Outputs {
public:
    // An output no byte of which may change.
    template <size_t N>
    void buffer(const std::string& name, const Guarded<N>& output) {
        add(name, output.bytes, Bytes(sizeof output.bytes, Guarded<N>::kGuardByte));
    }
    // An output emptied on entry: its first byte 0, the others unchanged.
    template <size_t N>
    void emptied(const std::string& name, const Guarded<N>& output) {
        Bytes image(sizeof output.bytes, Guarded<N>::kGuardByte);
        image[0] = 0;
        add(name, output.bytes, image);
    }
    template <size_t N>
    void names(const std::string& name, const std::array<Guarded<N>, 16>& fields, bool empty) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string field = name + "[" + std::to_string(i) + "]";
            empty ? emptied(field, fields[i]) : buffer(field, fields[i]);
        }
    }
    // A 32-bit output that must still hold `held`.
    void number(const std::string& name, const void* output, uint32_t held = kUntouched) {
        Bytes image(sizeof held);
        std::memcpy(image.data(), &held, sizeof held);
        add(name, static_cast<const u8*>(output), image);
    }
    void add(const std::string& name, const u8* output, const Bytes& image) {
        outputs_.push_back({name, output, image});
    }

    // The names of the outputs whose bytes changed, sorted.
    Names changed() const {
        Names names;
        for (const Output& o : outputs_) {
            if (std::memcmp(o.bytes, o.image.data(), o.image.size()) != 0) names.push_back(o.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    struct Output {
        std::string name;
        const u8* bytes;
        Bytes image;
    };
    std::vector<Output> outputs_;
};

Names field_names(const std::string& name) {
    Names names;
    for (int i = 0; i < 16; ++i) names.push_back(name + "[" + std::to_string(i) + "]");
    return names;
}

Names plus(Names names, const Names& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// What one call returned and which of its outputs it wrote.
struct Call {
    uint32_t result;
    Names changed;
};

// ---- Certificates -----------------------------------------------------------------

// Every output of Crypt_Decode_Cert; the texts and octet buffers are emptied
// on entry, and the public key length set to 0.
Outputs cert_outputs(const DecodedCert& d) {
    Outputs o;
    o.number("version", &d.version);
    o.emptied("serial", d.serial);
    o.number("serial length", &d.serialLength);
    o.number("algorithm", &d.algorithm);
    o.emptied("parameters", d.parameters);
    o.number("parameters length", &d.parametersLength);
    o.names("issuer", d.issuer, true);
    o.emptied("notBefore", d.notBefore);
    o.emptied("notAfter", d.notAfter);
    o.names("subject", d.subject, true);
    o.emptied("public key", d.publicKey);
    o.number("public key length", &d.publicKeyLength, 0);
    o.emptied("issuer unique id", d.issuerUniqueId);
    o.number("issuer unique id length", &d.issuerUniqueIdLength);
    o.emptied("subject unique id", d.subjectUniqueId);
    o.number("subject unique id length", &d.subjectUniqueIdLength);
    o.emptied("signature", d.signature);
    o.number("signature length", &d.signatureLength);
    o.number("extensions", &d.extensions);
    o.number("critical", &d.critical);
    o.names("authority name", d.akiIssuer, true);
    o.emptied("authority serial", d.akiSerial);
    o.number("authority serial length", &d.akiSerialLength);
    for (size_t k = 0; k < d.policies.size(); ++k) {
        const std::string policy = "policy " + std::to_string(k + 1);
        o.emptied(policy + " oid", d.policies[k].oid);
        o.number(policy + " oid length", &d.policies[k].oidLength);
        o.emptied(policy + " cps", d.policies[k].cps);
    }
    o.emptied("usage period start", d.pkupNotBefore);
    o.emptied("usage period end", d.pkupNotAfter);
    o.number("cA", &d.cA);
    o.number("path length", &d.pathLength);
    o.number("keyUsage", &d.keyUsage);
    o.number("netscapeCertType", &d.netscapeCertType);
    o.number("setCertType", &d.setCertType);
    o.emptied("hashed root key", d.hashedRootKey);
    o.number("hashed root key length", &d.hashedRootKeyLength);
    o.emptied("reserved text", d.reservedText);
    o.add("private extensions", reinterpret_cast<const u8*>(&d.privateExtensions),
          Bytes(sizeof d.privateExtensions, 0xA5));
    o.add("private extensions guard", d.privateGuard, Bytes(sizeof d.privateGuard, 0xA5));
    return o;
}

Call decode_certificate(const Bytes& certificate) {
    DecodedCert d;
    const uint32_t result = decode_cert(certificate, d);
    return {result, cert_outputs(d).changed()};
}

// What every decoded certificate of CertPieces writes, whatever its
// extensions: the body, the signature, both extension sets and the private
// extensions record. Name fields of absent attributes stay empty.
const Names kCertBody = {"version",
                         "serial",
                         "serial length",
                         "algorithm",
                         "parameters",
                         "parameters length",
                         "issuer[4]",
                         "notBefore",
                         "notAfter",
                         "subject[4]",
                         "public key",
                         "public key length",
                         "issuer unique id length",
                         "subject unique id length",
                         "signature",
                         "signature length",
                         "extensions",
                         "critical",
                         "private extensions"};

// ---- Revocation lists -------------------------------------------------------------

Outputs init_outputs(const DecodedCrlOutputs& d) {
    Outputs o;
    o.number("handle", &d.handle);
    o.number("version", &d.version);
    o.number("algorithm", &d.algorithm);
    o.buffer("parameters", d.parameters);
    o.number("parameters length", &d.parametersLength);
    o.names("issuer", d.issuer, false);
    o.buffer("thisUpdate", d.thisUpdate);
    o.buffer("nextUpdate", d.nextUpdate);
    return o;
}

Outputs update_outputs(const DecodedCrlOutputs& d) {
    Outputs o;
    o.buffer("serial", d.serial);
    o.number("serial length", &d.serialLength);
    o.buffer("revocation date", d.revocationDate);
    o.number("entry selector", &d.entrySelector);
    o.number("entry critical", &d.entryCritical);
    o.number("reason", &d.reason);
    o.buffer("invalidity date", d.invalidityDate);
    return o;
}

Outputs final_outputs(const DecodedCrlOutputs& d) {
    Outputs o;
    o.number("list selector", &d.listSelector);
    o.number("list critical", &d.listCritical);
    o.names("authority name", d.authorityName, false);
    o.buffer("authority serial", d.authoritySerial);
    o.number("authority serial length", &d.authoritySerialLength);
    o.buffer("CRL number", d.crlNumber);
    o.number("CRL number length", &d.crlNumberLength);
    return o;
}

Call open_list(const CrlPieces& p) {
    DecodedCrlOutputs d;
    const uint32_t result = d.init(revocation_list(p));
    if (result == 0) d.final(d.handle);
    return {result, init_outputs(d).changed()};
}

// Update into fresh outputs, after `before` Updates of the list's one entry.
Call read_entry(const CrlPieces& p, int before) {
    DecodedCrlOutputs opened, d;
    EXPECT_EQ(opened.init(revocation_list(p)), 0u) << error_stack();
    for (int i = 0; i < before; ++i) opened.update(opened.handle);
    const uint32_t result = d.update(opened.handle);
    opened.final(opened.handle);
    return {result, update_outputs(d).changed()};
}

Call close_list(const CrlPieces& p) {
    DecodedCrlOutputs opened, d;
    EXPECT_EQ(opened.init(revocation_list(p)), 0u) << error_stack();
    const uint32_t result = d.final(opened.handle);
    return {result, final_outputs(d).changed()};
}

CrlPieces entry_extension(const Bytes& extension) {
    CrlPieces p;
    p.entryExtension = extension;
    return p;
}

CrlPieces list_extension(const Bytes& extension) {
    CrlPieces p;
    p.listExtension = extension;
    return p;
}

const Names kEntry = {"serial", "serial length", "revocation date", "entry selector",
                      "entry critical"};

// ---- Requests ---------------------------------------------------------------------

Call decode_request(const Bytes& request) {
    DecodedPkcs10 d;
    const uint32_t result = d.run(request);
    Outputs o;
    o.number("version", &d.version);
    o.names("subject", d.names, false);
    o.buffer("public key", d.key);
    o.number("public key length", &d.keyLength);
    return {result, o.changed()};
}

TEST(UntouchedOutputs, DecodingWritesOnlyWhatItHandsOut) {
    const Bytes reason = extension(oid("551d15"), hex("03 03 00 40 00"));
    const Bytes invalidity = extension(oid("551d18"), tlv(0x18, text_bytes("20240301120000Z")));
    const Bytes crlNumber = extension(oid("551d14"), hex("02 01 05"));
    const Bytes authority = extension(oid("551d23"), authority_key_id(name_cn("CA"), {0x01}));
    CertPieces longKey;
    longKey.key = key_octets(1024);

    const struct {
        const char* what;
        std::function<Call()> call;
        uint32_t result;
        Names written;
    } rows[] = {
        {"certificate without extensions", [] { return decode_certificate(certificate({})); }, 0,
         kCertBody},
        {"certificate whose only extension is keyUsage",
         [] {
             return decode_certificate(with_extension(extension(oid("551d0f"), hex("03020780"))));
         },
         0, plus(kCertBody, {"keyUsage"})},
        {"certificate whose only extension is not handed out",
         [] {
             return decode_certificate(
                 with_extension(extension(oid("551d11"), hex("3006820461626364"))));
         },
         0, kCertBody},
        {"certificate whose public key is too long",
         [&] { return decode_certificate(certificate(longKey)); },
         1,
         {}},
        {"list whose CRL number is too long",
         [] {
             return open_list(
                 list_extension(extension(oid("551d14"), tlv(0x02, integer_content(129)))));
         },
         1,
         {}},
        {"entry without extensions", [] { return read_entry({}, 0); }, 0, kEntry},
        {"entry with a reason alone", [&] { return read_entry(entry_extension(reason), 0); }, 0,
         plus(kEntry, {"reason"})},
        {"entry with an invalidity date alone",
         [&] { return read_entry(entry_extension(invalidity), 0); }, 0,
         plus(kEntry, {"invalidity date"})},
        {"Update past the last entry",
         [&] { return read_entry(entry_extension(reason), 1); },
         1,
         {}},
        {"list without extensions",
         [] { return close_list({}); },
         0,
         {"list selector", "list critical"}},
        {"list with a CRL number alone",
         [&] { return close_list(list_extension(crlNumber)); },
         0,
         {"list selector", "list critical", "CRL number", "CRL number length"}},
        {"list with an authority key identifier alone",
         [&] { return close_list(list_extension(authority)); }, 0,
         plus(field_names("authority name"),
              {"list selector", "list critical", "authority serial", "authority serial length"})},
        {"request of version 1",
         [] {
             const Bytes body =
                 seq({hex("020101"), name_cn("S"), spki(key_octets(140)), hex("A000")});
             return decode_request(signed_envelope(body, kMd5WithRsa, key_octets(128)));
         },
         1,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Call call = row.call();
        EXPECT_EQ(call.result, row.result) << error_stack();
        Names written = row.written;
        std::sort(written.begin(), written.end());
        EXPECT_EQ(call.changed, written);
    }
}

}  // namespace
