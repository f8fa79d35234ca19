// Hand-built DER for fixtures, so that expected encodings come from the
// encoding rules and not from the library: one element from a tag and its
// content, with the shortest length field.
#pragma once

#include <initializer_list>
#include <string>

#include "support/bytes.h"

// The octets are appended one by one into reserved room: GCC's optimiser
// misreads inserts into a vector that is still tiny as overflowing copies.
inline Bytes tlv(u8 tag, const Bytes& content) {
    const size_t n = content.size();
    Bytes out;
    out.reserve(n + 5);
    out.push_back(tag);
    if (n >= 0x10000) {
        out.push_back(0x83);
        out.push_back(static_cast<u8>(n >> 16));
        out.push_back(static_cast<u8>(n >> 8));
    } else if (n >= 0x100) {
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
    size_t total = 0;
    for (const Bytes& part : parts) total += part.size();
    Bytes out;
    out.reserve(total);
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes seq(std::initializer_list<Bytes> parts) { return tlv(0x30, cat(parts)); }

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
