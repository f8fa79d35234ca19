// The Name decoder on arbitrary bytes, with and without a BMP table, and the
// caller-side form and the encoder on whatever it accepts; the name's text,
// measured and then written into exactly the room it needs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/x500_name.h"
#include "pkinova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // A table in which every entry is distinct, so that a wrong index shows.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(2 * 65536);
        for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        return t;
    }();
    for (const uint8_t* current : {static_cast<const uint8_t*>(nullptr), table.data()}) {
        Crypt_GetBMPTable(current);
        X500_NAME* name = nullptr;
        if (Der_Decode_X500_Name(static_cast<uint32_t>(size), data, &name) == 0) {
            USER_X500_NAME user;
            l2u_X500_NAME(name, &user);
            DATA_BUFFER der{0, nullptr};
            if (Der_Encode_X500_Name(name, &der) == 0) free_DATA_BUFFER(&der);
            X500_NAME* again = nullptr;
            if (u2l_X500_NAME(&user, &again) == 0) free_X500_NAME(again);
            free_X500_NAME(name);
        }
    }
    Crypt_GetBMPTable(nullptr);
    uint32_t length = 0;
    char none[1];
    if (Crypt_Get_Name_Text(data, static_cast<uint32_t>(size), none, 0, &length) == 2) {
        std::vector<char> text(length + 1);
        uint32_t written = 0;
        if (Crypt_Get_Name_Text(data, static_cast<uint32_t>(size), text.data(), length + 1,
                                &written) != 0 ||
            written != length || text[length] != '\0')
            __builtin_trap();
    }
    return 0;
}
