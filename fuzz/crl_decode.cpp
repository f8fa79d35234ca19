// The staged revocation-list reader on arbitrary bytes: open, hand out every
// entry, close; and the body decoder with its caller-side conversion.
#include <cstddef>
#include <cstdint>

#include "crl/crl_model.h"
#include "pkinova.h"

// Inputs over 64 KiB are skipped so each run stays short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    uint32_t handle = 0, version = 0, algorithm = 0, parametersLength = 0;
    uint8_t parameters[1024];
    char texts[16][256], thisUpdate[15], nextUpdate[15];
    // The staged reader is driven only when Init succeeds, since Update and Final both need the
    // handle that Init fills.
    if (Crypt_Decode_Crl_Init(&handle, data, static_cast<int32_t>(size), &version, &algorithm,
                              parameters, &parametersLength, texts[0], texts[1], texts[2], texts[3],
                              texts[4], texts[5], texts[6], texts[7], texts[8], texts[9], texts[10],
                              texts[11], texts[12], texts[13], texts[14], texts[15], thisUpdate,
                              nextUpdate) == 0) {
        uint8_t serial[128], number[128];
        uint32_t serialLength = 0, selector = 0, critical = 0, reason = 0, numberLength = 0;
        char date[15], invalidity[64];
        // Keeps asking for entries until Update returns nonzero. Each call overwrites the same
        // entry buffers, so only the last one stays.
        while (Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &selector, &critical,
                                       &reason, invalidity) == 0) {
        }
        // The sixteen text buffers filled by Init are handed to Final again for it to overwrite.
        Crypt_Decode_Crl_Final(handle, &selector, &critical, texts[0], texts[1], texts[2], texts[3],
                               texts[4], texts[5], texts[6], texts[7], texts[8], texts[9],
                               texts[10], texts[11], texts[12], texts[13], texts[14], texts[15],
                               serial, &serialLength, number, &numberLength);
    }
    // The body decoder runs on the same bytes whatever the staged reader made of them. The revoked
    // list it builds is freed only after a successful decode.
    USER_crlTbsCertList_INFO body;
    if (d2c_USER_crlTbsCertList(static_cast<uint32_t>(size), data, &body) == 0)
        free_USER_revokedCert_INFO(body.revokedCertificates);
    return 0;
}
