// Hand-built X.509 names for fixtures: an AttributeTypeAndValue from its
// type's content octets in hex, an RDN (a SET of attributes) and a Name (a
// SEQUENCE of RDNs).
#pragma once

#include <initializer_list>

#include "support/der_build.h"

inline Bytes attribute(const char* oidHex, u8 tag, const Bytes& value) {
    return seq({tlv(0x06, hex(oidHex)), tlv(tag, value)});
}
inline Bytes rdn(std::initializer_list<Bytes> attributes) { return tlv(0x31, cat(attributes)); }
inline Bytes name(std::initializer_list<Bytes> rdns) { return tlv(0x30, cat(rdns)); }
