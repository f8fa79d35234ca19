// Small DER builders for the request tests: requests are put together
// element by element so that each case changes exactly one element.
#pragma once

#include <initializer_list>
#include <string>

#include "support/bytes.h"

// One tag-length-value element with a DER length of one to three octets.
// The octets are appended one by one: GCC's optimiser misreads inserts into
// a vector that is still tiny as overflowing copies.
inline Bytes tlv(u8 tag, const Bytes& content) {
    const size_t n = content.size();
    Bytes out;
    out.reserve(n + 4);
    out.push_back(tag);
    if (n >= 0x100) {
        out.push_back(0x82);
        out.push_back(static_cast<u8>(n >> 8));
    } else if (n >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<u8>(n));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    size_t total = 0;
    for (const Bytes& part : parts) total += part.size();
    out.reserve(total);
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes seq(std::initializer_list<Bytes> parts) { return tlv(0x30, cat(parts)); }

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// AlgorithmIdentifiers with NULL parameters.
inline const Bytes kRsaEncryption = hex("300D06092A864886F70D0101010500");
inline const Bytes kMd5WithRsa = hex("300D06092A864886F70D0101040500");
inline const Bytes kSha1WithRsa = hex("300D06092A864886F70D0101050500");
inline const Bytes kMd4WithRsa = hex("300D06092A864886F70D0101030500");

// SubjectPublicKeyInfo of an RSA key: the key octets in a BIT STRING.
inline Bytes spki(const Bytes& key) { return seq({kRsaEncryption, tlv(0x03, cat({{0x00}, key}))}); }

// The signed envelope around a body.
inline Bytes signed_envelope(const Bytes& body, const Bytes& algorithm, const Bytes& signature) {
    return seq({body, algorithm, tlv(0x03, cat({{0x00}, signature}))});
}

// Stand-in key octets: the decoders copy the key without reading it.
inline Bytes key_octets(size_t length) {
    Bytes key(length);
    for (size_t i = 0; i < length; ++i) key[i] = static_cast<u8>(i * 7 + 1);
    return key;
}
