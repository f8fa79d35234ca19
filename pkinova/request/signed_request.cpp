#include "request/signed_request.h"

#include <cstring>

#include "core/data_buffer.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"

namespace {

// Owns the envelope of one decoding and releases it on every path.
struct PacketGuard {
    COMMON_SIGNED_PACKET packet{};
    ~PacketGuard() { free_COMMON_SIGNED_PACKET(&packet); }
};

}  // namespace

u32 d2c_signed_request(u32 func_no, const char* bodyText, const u8* der, u32 derLength,
                       RequestBodyDecoder decodeBody, void* user,
                       USER_X509_ALG_ID* signatureAlgorithm, u8* signature, u32* signatureLength) {
    Clear_Err();
    DATA_BUFFER input{0, nullptr};
    if (copy_DATA_BUFFER(&input, derLength, der) != 0) return fail(func_no, 1, "malloc");
    PacketGuard guard;
    const u32 decoded = Der_Decode_COMMON_SIGNED_PACKET(input.length, input.data, &guard.packet);
    if (free_DATA_BUFFER(&input) != 0 && decoded == 0)
        return fail(func_no, 3, "Der_Decode_COMMON_SIGNED_PACKET");
    if (decoded != 0) return fail(func_no, 2, "Der_Decode_COMMON_SIGNED_PACKET");

    const COMMON_SIGNED_PACKET& packet = guard.packet;
    if (decodeBody(packet.tbs.data, packet.tbs.length, user) != 0)
        return fail(func_no, 4, bodyText);
    if (l2u_signature(&packet.signatureAlgorithm, signatureAlgorithm) != 0)
        return fail(func_no, 5, "l2u_signature");
    // The caller's signature buffer has a fixed size; a longer signature is
    // refused rather than cut.
    if (packet.signature.length > kRequestSignatureSize)
        return fail(func_no, 7, "signature too long");
    if (packet.signature.length != 0)
        std::memcpy(signature, packet.signature.data, packet.signature.length);
    *signatureLength = packet.signature.length;
    if (free_COMMON_SIGNED_PACKET(&guard.packet) != 0)
        return fail(func_no, 6, "d2c_USER_X509_TBS_CERT");
    return 0;
}
