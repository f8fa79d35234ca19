// Helpers shared by the library's unit tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "pkinova.h"

using Bytes = std::vector<u8>;

// Bytes from hexadecimal text; spaces are ignored.
inline Bytes hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<u8>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline Bytes bytes_of_buffer(const DATA_BUFFER& buffer) {
    return buffer.length ? Bytes(buffer.data, buffer.data + buffer.length) : Bytes{};
}

// The error stack as the exported interface hands it out ("" when empty).
inline std::string error_stack() {
    char buffer[PKINOVA_ERR_BUFFER_SIZE] = "";
    Crypt_Get_Err(buffer);
    return buffer;
}

// The first line of the error stack, without its line feed.
inline std::string first_error() {
    const std::string text = error_stack();
    return text.substr(0, text.find('\n'));
}

inline std::string entry(int func_no, int err_no, const std::string& text) {
    return "func_no = " + std::to_string(func_no) + " err_no = " + std::to_string(err_no) +
           " err_msg = " + text;
}
