// PEM armour: Base64 lines of 64 symbols between a caller-given first and last
// line, and the way back from such a text (or bare Base64) to DER.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "core/base64_pem.h"
#include "core/error_stack.h"
#include "pkinova.h"

namespace {

constexpr u32 kLineSymbols = 64;
constexpr char kCrLf[] = "\r\n";

struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
};
using WorkBlock = std::unique_ptr<char, FreeBlock>;

char* put(char* at, const char* text, std::size_t length) {
    std::memcpy(at, text, length);
    return at + length;
}

// Writes a line and its CR LF; an empty line is left out entirely.
char* put_line(char* at, const char* line, std::size_t length) {
    if (length == 0) return at;
    return put(put(at, line, length), kCrLf, 2);
}

}  // namespace

extern "C" PKINOVA_API uint32_t DER2PEM_data_format(const uint8_t* der, uint32_t derLength,
                                                    char* pem, uint32_t* pemLength,
                                                    const char* header, const char* footer) {
    Clear_Err();
    const std::size_t headerLength = std::strlen(header);
    const std::size_t footerLength = std::strlen(footer);
    const std::uint64_t symbols = 4 * ((std::uint64_t{derLength} + 2) / 3);
    const std::uint64_t lines = (symbols + kLineSymbols - 1) / kLineSymbols;
    const std::uint64_t total = headerLength + footerLength + symbols + 2 * lines + 4;
    if (total >= std::numeric_limits<u32>::max()) return 1;  // the length could not be reported

    WorkBlock base64(static_cast<char*>(std::malloc(headerLength + footerLength + symbols + 1)));
    if (!base64) return 1;
    base64_encode(der, derLength, base64.get());

    char* at = put_line(pem, header, headerLength);
    for (std::uint64_t done = 0; done < symbols; done += kLineSymbols) {
        const std::uint64_t left = symbols - done;
        at = put_line(at, base64.get() + done, left < kLineSymbols ? left : kLineSymbols);
    }
    at = put_line(at, footer, footerLength);
    *at = '\0';
    *pemLength = static_cast<uint32_t>(at - pem);
    return 0;
}

// Armour is recognised by its dashes: the first line runs from the first "-"
// to five dashes after the next one, the body from there to the next "-".
// The labels are not examined. Without a "-" the whole input is the body.
extern "C" PKINOVA_API uint32_t PEM2DER_data_format(const char* pem, uint32_t pemLength,
                                                    uint8_t* der, uint32_t* derLength) {
    Clear_Err();
    WorkBlock symbols(static_cast<char*>(std::malloc(std::size_t{pemLength} + 1)));
    if (!symbols) return 1;

    const char* end = pem + pemLength;
    const char* firstDash = static_cast<const char*>(std::memchr(pem, '-', pemLength));
    const char* body = pem;
    if (firstDash) {
        const char* closing = nullptr;
        if (end - firstDash > 5) {
            closing =
                static_cast<const char*>(std::memchr(firstDash + 5, '-', end - (firstDash + 5)));
        }
        if (!closing) return fail(155, 2, "not find second ----- ");
        body = end - closing > 5 ? closing + 5 : end;
    }

    std::size_t count = 0;
    const char* at = body;
    for (; at < end; ++at) {
        if (firstDash && *at == '-') break;
        if (base64_is_symbol(*at)) symbols.get()[count++] = *at;
    }
    if (firstDash && at == end) return fail(155, 3, "not find three ----- ");
    symbols.get()[count] = '\0';

    u32 length = 0;
    if (base64_decode(symbols.get(), der, &length) != 0) return fail(155, 4, "base64_decode");
    *derLength = length;
    return 0;
}
