// Calls of the six staged revocation-list functions with the sixteen name
// texts gathered into one value, for the unit, interop and command tests.
#pragma once

#include <array>
#include <cstring>
#include <string>

#include "core/test_support.h"
#include "pkinova.h"
#include "support/bytes.h"

// Name texts in the interface's field order (0 C, 1 O, 2 OU, 3 ST, 4 CN, ...).
struct CrlName {
    // Sixteen texts indexed by the interface's field number; a field left empty is passed as an
    // empty C string.
    std::array<std::string, 16> fields;
    // The pointer is valid only while this CrlName lives and the field is unchanged; the wrappers
    // use it only during the call they make.
    const char* at(int i) const { return fields[static_cast<size_t>(i)].c_str(); }
};

// Only fields 0, 1 and 4 are filled; the other thirteen stay empty.
inline CrlName crl_name(const std::string& country, const std::string& organization,
                        const std::string& commonName) {
    CrlName name;
    name.fields[0] = country;
    name.fields[1] = organization;
    name.fields[4] = commonName;
    return name;
}

struct CrlEntry {
    Bytes serial;
    std::string revocationDate;
    int32_t extensions = 0;
    int32_t critical = 0;
    uint32_t reason = 0;
    std::string invalidityDate;
};

// An entry without extensions.
inline CrlEntry revoked(const Bytes& serial, const std::string& date) {
    return CrlEntry{serial, date, 0, 0, 0, ""};
}

// DER NULL, the parameters init() passes with algorithm 2.
inline const Bytes kNullParameters{0x05, 0x00};

inline uint32_t crl_encode_init(uint8_t version, uint16_t algorithm, const Bytes& parameters,
                                const CrlName& n, const std::string& thisUpdate,
                                const std::string& nextUpdate) {
    // Returns the library's result unchanged: 0 on success, 1 on the failures the tests check.
    return Crypt_Encode_Crl_Init(version, algorithm, parameters.data(), size32(parameters), n.at(0),
                                 n.at(1), n.at(2), n.at(3), n.at(4), n.at(5), n.at(6), n.at(7),
                                 n.at(8), n.at(9), n.at(10), n.at(11), n.at(12), n.at(13), n.at(14),
                                 n.at(15), thisUpdate.c_str(), nextUpdate.c_str());
}

inline uint32_t crl_encode_update(const CrlEntry& e) {
    return Crypt_Encode_Crl_Update(e.serial.data(), size32(e.serial), e.revocationDate.c_str(),
                                   e.extensions, e.critical, e.reason, e.invalidityDate.c_str());
}

// In the tests, authorityIssuer and authoritySerial go with selector bit 0x0001 and crlNumber with
// bit 0x1000.
struct CrlFinal {
    int32_t extensions = 0;
    uint32_t critical = 0;
    CrlName authorityIssuer;
    Bytes authoritySerial;
    Bytes crlNumber;
};

// Signs with the key file; der receives the list.
inline uint32_t crl_encode_final(const CrlFinal& f, const std::string& keyFile, size_t entries,
                                 Bytes* der) {
    // Final is given no capacity, only a pointer and a length out, so the buffer is sized
    // beforehand: the fixed part plus one entry allowance for each entry. The entries argument
    // must be at least the number of entries in the list.
    der->assign(PKINOVA_CRL_FIXED_SIZE + PKINOVA_CRL_ENTRY_SIZE * entries, 0);
    uint32_t length = 0;
    const CrlName& n = f.authorityIssuer;
    const uint32_t result = Crypt_Encode_Crl_Final(
        f.extensions, f.critical, n.at(0), n.at(1), n.at(2), n.at(3), n.at(4), n.at(5), n.at(6),
        n.at(7), n.at(8), n.at(9), n.at(10), n.at(11), n.at(12), n.at(13), n.at(14), n.at(15),
        f.authoritySerial.data(), static_cast<int32_t>(f.authoritySerial.size()),
        f.crlNumber.data(), size32(f.crlNumber), keyFile.c_str(), "", der->data(), &length);
    // On success der is trimmed to the length Final wrote; on failure it ends up empty.
    der->resize(result == 0 ? length : 0);
    return result;
}

struct DecodedCrl {
    // Set by Crypt_Decode_Crl_Init, and names the list in later Update and Final calls until a
    // successful Final closes it.
    uint32_t handle = 0;
    uint32_t version = 0;
    uint32_t algorithm = 0;
    Bytes parameters;
    CrlName issuer;
    std::string thisUpdate, nextUpdate;
};

struct TextBuffers {
    // Sixteen 256-byte buffers, enough for a 255-character text and its terminator. They are
    // zeroed so that a field the decoder leaves untouched reads as an empty string.
    char texts[16][256];
    TextBuffers() { std::memset(texts, 0, sizeof texts); }
    CrlName name() const {
        CrlName n;
        for (size_t i = 0; i < 16; ++i) n.fields[i] = texts[i];
        return n;
    }
};

// handle, version and algorithm are passed straight into out. Parameters, issuer and dates are
// copied only when Init returns 0; each date buffer has room for fourteen digits and a terminator.
inline uint32_t crl_decode_init(const Bytes& der, DecodedCrl* out) {
    TextBuffers t;
    uint8_t parameters[1024];
    uint32_t parametersLength = 0;
    char thisUpdate[15] = "", nextUpdate[15] = "";
    const uint32_t result = Crypt_Decode_Crl_Init(
        &out->handle, der.data(), static_cast<int32_t>(der.size()), &out->version, &out->algorithm,
        parameters, &parametersLength, t.texts[0], t.texts[1], t.texts[2], t.texts[3], t.texts[4],
        t.texts[5], t.texts[6], t.texts[7], t.texts[8], t.texts[9], t.texts[10], t.texts[11],
        t.texts[12], t.texts[13], t.texts[14], t.texts[15], thisUpdate, nextUpdate);
    if (result != 0) return result;
    out->parameters.assign(parameters, parameters + parametersLength);
    out->issuer = t.name();
    out->thisUpdate = thisUpdate;
    out->nextUpdate = nextUpdate;
    return 0;
}

struct DecodedEntry {
    Bytes serial;
    std::string revocationDate;
    uint32_t extensions = 0, critical = 0, reason = 0;
    std::string invalidityDate;
};

// extensions, critical and reason are written straight into out. The serial and the two dates are
// copied only on success; the invalidity buffer also has room for the appended Z.
inline uint32_t crl_decode_update(uint32_t handle, DecodedEntry* out) {
    uint8_t serial[128];
    uint32_t serialLength = 0;
    char date[15] = "", invalidity[64] = "";
    const uint32_t result =
        Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &out->extensions,
                                &out->critical, &out->reason, invalidity);
    if (result != 0) return result;
    out->serial.assign(serial, serial + serialLength);
    out->revocationDate = date;
    out->invalidityDate = invalidity;
    return 0;
}

struct DecodedExtensions {
    uint32_t extensions = 0, critical = 0;
    CrlName authorityIssuer;
    Bytes authoritySerial, crlNumber;
};

// Returns 1 for a closed or unknown handle. After a return of 0 the handle is closed, so Final
// works once per list.
inline uint32_t crl_decode_final(uint32_t handle, DecodedExtensions* out) {
    TextBuffers t;
    uint8_t serial[128], number[128];
    uint32_t serialLength = 0, numberLength = 0;
    const uint32_t result = Crypt_Decode_Crl_Final(
        handle, &out->extensions, &out->critical, t.texts[0], t.texts[1], t.texts[2], t.texts[3],
        t.texts[4], t.texts[5], t.texts[6], t.texts[7], t.texts[8], t.texts[9], t.texts[10],
        t.texts[11], t.texts[12], t.texts[13], t.texts[14], t.texts[15], serial, &serialLength,
        number, &numberLength);
    if (result != 0) return result;
    out->authorityIssuer = t.name();
    out->authoritySerial.assign(serial, serial + serialLength);
    out->crlNumber.assign(number, number + numberLength);
    return 0;
}

// Whether the error stack holds the entry (func_no, err_no, text).
inline bool has_error(int func_no, int err_no, const std::string& text) {
    // The expected line ends in a newline, so text must equal the whole message, not a prefix of
    // it.
    const std::string entry = "func_no = " + std::to_string(func_no) +
                              " err_no = " + std::to_string(err_no) + " err_msg = " + text + "\n";
    return error_stack().find(entry) != std::string::npos;
}
