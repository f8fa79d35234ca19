// Hand-built DER for fixtures, so that expected encodings come from the
// encoding rules and not from the library: one element from a tag and its
// content, with the shortest length field.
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
