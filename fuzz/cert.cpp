// The certificate exports on arbitrary bytes: the full decoding into the
// caller's fields, every item of the text query, the public key, and both
// verifications that take a certificate from outside. Every output is a heap
// block of exactly the documented width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decoded_cert.h"
#include "exact_room.h"
#include "pkinova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const auto length = static_cast<uint32_t>(size);
    const bool decodes = DecodedCert().run(data, length) == 0;

    ExactRoom room;
    uint32_t textLength = 0;
    // Every item, unknown ones included, which must be refused without
    // writing. Each item decodes the whole certificate again, so when the
    // input does not decode only a known and an unknown item are asked.
    for (uint32_t item = 0; item <= 22; ++item) {
        if (decodes || item == 1 || item == 22)
            Crypt_Get_Char_Info_FromCert(data, length, item, room.text(PKINOVA_CERT_ITEM_SIZE),
                                         &textLength);
    }
    uint32_t keyLength = 0;
    Crypt_Get_PubKey_FromCert(data, length, room.bytes(1024), &keyLength);

    // The input as its own root, and split in two at a point the first byte
    // chooses, so that either side can be the one that is malformed.
    Crypt_Ver_Cert_ByRootCert(data, length, data, length);
    const uint32_t split = size ? data[0] * length / 256 : 0;
    Crypt_Ver_Cert_ByRootCert(data + split, length - split, data, split);
    Crypt_Ver_Cert_ByRootCert(data, split, data + split, length - split);
    // A signature over the input's tail under the key of the certificate head.
    const int32_t algorithm = size > 1 ? data[1] % 8 : 0;
    Crypt_Ver_Signature_ByCert(algorithm, data, split, data + split, length - split, data + split,
                               (length - split) / 2);
    return 0;
}
