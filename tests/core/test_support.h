// Helpers shared by the library's unit tests.
#pragma once

#include <string>

#include "core/types.h"
#include "pkinova.h"
#include "support/bytes.h"

inline Bytes bytes_of_buffer(const DATA_BUFFER& buffer) {
    return buffer.length ? Bytes(buffer.data, buffer.data + buffer.length) : Bytes{};
}

// A view of the bytes for calls that read a DATA_BUFFER.
inline DATA_BUFFER view(const Bytes& bytes) {
    return {size32(bytes), const_cast<u8*>(bytes.data())};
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

// The last line of the error stack: the entry of the outermost operation.
inline std::string last_error() {
    std::string text = error_stack();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

inline std::string entry(int func_no, int err_no, const std::string& text) {
    return "func_no = " + std::to_string(func_no) + " err_no = " + std::to_string(err_no) +
           " err_msg = " + text;
}
