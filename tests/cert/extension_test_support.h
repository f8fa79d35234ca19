// Building blocks of the extension tests: DER written by hand from hex
// pieces (so expected encodings come from X.690, not from the library), a
// zeroed extension record, and the two record conversions as one call each.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cert/x509_extensions.h"
#include "core/data_buffer.h"
#include "core/test_support.h"

// Content octets of the extension identifiers the tests use.
namespace oid {
inline const std::string kAuthorityKeyId = "551d23";
inline const std::string kSubjectKeyId = "551d0e";
inline const std::string kKeyUsage = "551d0f";
inline const std::string kKeyUsagePeriod = "551d10";
inline const std::string kPolicies = "551d20";
inline const std::string kBasicConstraints = "551d13";
inline const std::string kExtKeyUsage = "551d25";
inline const std::string kSubjectAltName = "551d11";
inline const std::string kNetscapeCertType = "6086480186f8420101";
inline const std::string kSetHashedRootKey = "672a0700";
inline const std::string kSetCertType = "672a0701";
inline const std::string kPrivate = "2b0601040183a21f0101";  // 1.3.6.1.4.1.53535.1.1, unregistered
}  // namespace oid

// One tag-length-value with the shortest length field.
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
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One Extension; `critical` is the BOOLEAN's hex ("" for none, "ff", "00").
struct Ext {
    std::string oid;
    std::string value;
    std::string critical = "";
};

inline Bytes extension(const Ext& ext) {
    Bytes items = tlv(0x06, hex(ext.oid));
    if (!ext.critical.empty()) items = cat({items, tlv(0x01, hex(ext.critical))});
    return tlv(0x30, cat({items, tlv(0x04, hex(ext.value))}));
}

// The [3] Extensions field holding the extensions in order.
inline Bytes extensions_field(std::initializer_list<Ext> exts) {
    Bytes sequence;
    for (const Ext& ext : exts) sequence = cat({sequence, extension(ext)});
    return tlv(0xA3, tlv(0x30, sequence));
}

// The error stack as lines of entry(), innermost first.
inline std::string stack_of(std::initializer_list<std::string> entries) {
    std::string text;
    for (const std::string& line : entries) text += line + "\n";
    return text;
}

// A zeroed record on the heap (it is several tens of kilobytes).
inline std::unique_ptr<CERT_EXTN_INFO> empty_info() {
    auto info = std::make_unique<CERT_EXTN_INFO>();
    std::memset(info.get(), 0, sizeof(CERT_EXTN_INFO));
    return info;
}

// u2l_CERT_EXTN_INFO's result and output.
struct Written {
    u32 result;
    Bytes der;
};

inline Written write_extensions(const CERT_EXTN_INFO& info) {
    DATA_BUFFER out{0, nullptr};
    const u32 result = u2l_CERT_EXTN_INFO(&info, &out);
    Written written{result, bytes_of_buffer(out)};
    free_DATA_BUFFER(&out);
    return written;
}

// l2u_extensions into a fresh record.
inline u32 read_extensions(const Bytes& der, CERT_EXTN_INFO* info) {
    return l2u_extensions(size32(der), der.data(), info);
}

// A caller text field filled from a string.
template <size_t N>
void set_text(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.c_str(), text.size() + 1);
}
