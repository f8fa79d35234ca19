// Hand-built DER pieces of the revocation-list tests.
#pragma once

#include "support/der_build.h"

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
