// The name and extension decoders on arbitrary bytes: the Name codec, the
// [3] Extensions list and the whole conversion into the caller's record,
// whose fixed fields must never be written past.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cert/x509_extensions.h"
#include "core/x500_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const auto length = static_cast<u32>(size);

    X500_NAME* name = nullptr;
    if (Der_Decode_X500_Name(length, data, &name) == 0) {
        USER_X500_NAME user;
        l2u_X500_NAME(name, &user);
    }
    free_X500_NAME(name);

    X509_EXTN* extensions = nullptr;
    Der_Decode_X509_Extn(length, data, &extensions);
    free_X509_EXTN(extensions);

    // The record is tens of kilobytes; on the heap, ASan sees a write past it.
    auto* info = static_cast<CERT_EXTN_INFO*>(std::malloc(sizeof(CERT_EXTN_INFO)));
    if (!info) return 0;
    l2u_extensions(length, data, info);
    std::free(info);
    return 0;
}
