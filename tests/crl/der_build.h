// Hand-built DER for fixtures: one element from a tag and its content.
#pragma once

#include <initializer_list>
#include <string>

#include "support/bytes.h"

inline Bytes tlv(u8 tag, const Bytes& content) {
    Bytes out{tag};
    const size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<u8>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<u8>(n)});
    } else if (n < 0x10000) {
        out.insert(out.end(), {0x82, static_cast<u8>(n >> 8), static_cast<u8>(n)});
    } else {
        out.insert(out.end(),
                   {0x83, static_cast<u8>(n >> 16), static_cast<u8>(n >> 8), static_cast<u8>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes seq(std::initializer_list<Bytes> parts) { return tlv(0x30, cat(parts)); }

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Frequently used pieces.
inline const Bytes kDerCrlReason = hex("06 03 55 1D 15");
inline const Bytes kDerInvalidityDate = hex("06 03 55 1D 18");
inline const Bytes kDerCrlNumber = hex("06 03 55 1D 14");
inline const Bytes kDerAuthorityKeyIdentifier = hex("06 03 55 1D 23");
inline const Bytes kDerDeltaCrlIndicator = hex("06 03 55 1D 1B");
inline const Bytes kTrue = hex("01 01 FF");

inline Bytes extension(const Bytes& oid, const Bytes& value, bool critical = false) {
    return critical ? seq({oid, kTrue, tlv(0x04, value)}) : seq({oid, tlv(0x04, value)});
}

// md5WithRSAEncryption with NULL parameters.
inline const Bytes kMd5WithRsa = hex("30 0D 06 09 2A 86 48 86 F7 0D 01 01 04 05 00");
// C=CN, CN=Alice as this library writes it.
inline const Bytes kAliceName =
    hex("30 1D 31 0B 30 09 06 03 55 04 06 13 02 43 4E 31 0E 30 0C 06 03 55 04 03 13 05 41 6C 69 63 "
        "65");
inline const Bytes kUtc2001 = tlv(0x17, text_bytes("010402120000Z"));
