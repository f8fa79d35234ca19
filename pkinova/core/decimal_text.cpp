// Conversions between decimal digit text and unsigned big-endian integer
// bytes, as the exported interface offers them. Neither touches the error
// stack.
#include <cstring>

#include "core/types.h"
#include "pkinova.h"

namespace {

constexpr std::size_t kMaxDigits = 128;
// 10^128 - 1 < 2^426, so 128 digits fit in 54 bytes.
constexpr std::size_t kMaxDigitBytes = 54;
constexpr std::size_t kMaxIntegerBytes = 128;

}  // namespace

// Reads the text most significant digit first into a base-256 number,
// multiplying by ten and adding each digit in turn.
extern "C" PKINOVA_API uint32_t Crypt_Char2Int(const char* decimal, uint8_t* bytes,
                                               uint32_t* length) {
    const std::size_t digits = strnlen(decimal, kMaxDigits + 1);
    if (digits > kMaxDigits) return 1;
    u8 number[kMaxDigitBytes] = {};
    for (std::size_t i = 0; i < digits; ++i) {
        if (decimal[i] < '0' || decimal[i] > '9') return 1;
        unsigned carry = static_cast<unsigned>(decimal[i] - '0');
        for (std::size_t j = kMaxDigitBytes; j-- > 0;) {
            carry += number[j] * 10u;
            number[j] = static_cast<u8>(carry);
            carry >>= 8;
        }
    }
    if (digits == 0) {
        *length = 0;
        return 0;
    }
    // Leading zero bytes go; the number 0 keeps one byte.
    std::size_t start = 0;
    while (start + 1 < kMaxDigitBytes && number[start] == 0) ++start;
    std::memcpy(bytes, number + start, kMaxDigitBytes - start);
    *length = static_cast<uint32_t>(kMaxDigitBytes - start);
    return 0;
}

// Divides a copy of the number by ten until nothing is left, collecting the
// remainders as the digits from the least significant one up.
extern "C" PKINOVA_API uint32_t Crypt_Int2Char(const uint8_t* bytes, int32_t length,
                                               char* decimal) {
    if (length < 0 || static_cast<std::size_t>(length) > kMaxIntegerBytes) return 1;
    const std::size_t size = static_cast<std::size_t>(length);
    u8 number[kMaxIntegerBytes];
    if (size != 0) std::memcpy(number, bytes, size);
    // 128 bytes are at most 309 digits.
    char reversed[320];
    std::size_t digits = 0;
    std::size_t start = 0;
    while (true) {
        while (start < size && number[start] == 0) ++start;
        if (start == size) break;
        unsigned remainder = 0;
        for (std::size_t j = start; j < size; ++j) {
            const unsigned current = (remainder << 8) | number[j];
            number[j] = static_cast<u8>(current / 10);
            remainder = current % 10;
        }
        reversed[digits++] = static_cast<char>('0' + remainder);
    }
    if (digits > kMaxDigits) return 1;
    for (std::size_t i = 0; i < digits; ++i) decimal[i] = reversed[digits - 1 - i];
    decimal[digits] = '\0';
    return 0;
}
