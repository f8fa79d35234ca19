// Small DER builders for the request tests: requests are put together
// element by element so that each case changes exactly one element.
#pragma once

#include <initializer_list>
#include <string>

#include "support/bytes.h"
#include "support/der_build.h"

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
