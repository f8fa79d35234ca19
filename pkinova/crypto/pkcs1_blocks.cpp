// The PKCS #1 v1.5 block operations (RFC 2313, 8.1 and 9.4): block type 1
// (00 01 FF..FF 00 D) for signatures, block type 2 (00 02 PS 00 D, PS random
// and non-zero) for encryption; the padding is at least 8 bytes.
#include <cstring>

#include "crypto/rsa_engine.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr u32 kMinimumPadding = 8;
constexpr u32 kOverhead = kMinimumPadding + 3;  // 00, block type, padding, 00

// A block buffer that is wiped when it goes out of scope.
struct Block {
    u8 bytes[kRsaMaxBlockBytes] = {};
    u32 length = 0;
    ~Block() { secure_wipe(bytes, sizeof bytes); }
};

// Lays out 00 type padding 00 data in a block of k bytes; the padding is
// filled by the caller.
void frame_block(u8* bytes, u32 k, u8 type, const u8* data, u32 dataLength) {
    bytes[0] = 0x00;
    bytes[1] = type;
    bytes[k - dataLength - 1] = 0x00;
    if (dataLength != 0) std::memcpy(bytes + k - dataLength, data, dataLength);
}

// Hands out the data part of an opened block of `length` bytes that starts
// at `start`.
u32 deliver(const u8* bytes, u32 length, u32 start, u8* output, u32* outputLength) {
    const u32 dataLength = length - start;
    if (dataLength + kOverhead > length) return kRsaDataError;
    if (dataLength != 0) std::memcpy(output, bytes + start, dataLength);
    *outputLength = dataLength;
    return kRsaOk;
}

// Takes the data out of an opened type-1 block of k bytes: 00 01, FF
// padding up to index k - 2 at most, the 00 separator, the data.
u32 open_type1(const u8* bytes, u32 k, u8* output, u32* outputLength) {
    if (k < kOverhead || bytes[0] != 0x00 || bytes[1] != 0x01) return kRsaDataError;
    u32 i = 2;
    while (i < k - 1 && bytes[i] == 0xFF) ++i;
    if (bytes[i] != 0x00) return kRsaDataError;
    return deliver(bytes, k, i + 1, output, outputLength);
}

// A block of a wide key, wiped when it goes out of scope.
struct WideBlock {
    u8 bytes[kRsaWideModulusBytes] = {};
    u32 length = 0;
    ~WideBlock() { secure_wipe(bytes, sizeof bytes); }
};

}  // namespace

u32 Pkcs1_Public_Encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                         const RSA_PUBLIC_KEY* key, RANDOM_POOL* pool) {
    const u32 k = rsa_block_length(key->bits);
    if (k > kRsaMaxBlockBytes || inputLength > k || inputLength + kOverhead > k) {
        return kRsaLengthError;
    }
    Block block;
    frame_block(block.bytes, k, 0x02, input, inputLength);
    // Each padding byte is drawn on its own; a zero would end the padding
    // early, so it is dropped and drawn again.
    u8 drawn = 0;
    for (u32 i = 2; i < k - inputLength - 1; ++i) {
        do {
            if (const u32 result = Random_Pool_Generate(pool, &drawn, 1); result != kRsaOk) {
                return result;
            }
        } while (drawn == 0);
        block.bytes[i] = drawn;
    }
    secure_wipe(&drawn, sizeof drawn);
    return Rsa_Public_Block(output, outputLength, block.bytes, k, key);
}

namespace {

// Signing and decryption for both private key forms: the raw private
// operation of the key, and a block with room for its blocks.
u32 private_block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                  const RSA_PRIVATE_KEY* key) {
    return Rsa_Private_Block(output, outputLength, input, inputLength, key);
}
u32 private_block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                  const RSA_WIDE_PRIVATE_KEY* key) {
    return Rsa_Wide_Private_Block(output, outputLength, input, inputLength, key);
}

template <class BlockRoom, class Key>
u32 private_encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                    const Key* key) {
    const u32 k = rsa_block_length(key->bits);
    if (k > sizeof key->modulus || inputLength > k || inputLength + kOverhead > k) {
        return kRsaLengthError;
    }
    BlockRoom block;
    frame_block(block.bytes, k, 0x01, input, inputLength);
    std::memset(block.bytes + 2, 0xFF, k - inputLength - 3);
    return private_block(output, outputLength, block.bytes, k, key);
}

template <class BlockRoom, class Key>
u32 private_decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                    const Key* key) {
    const u32 k = rsa_block_length(key->bits);
    if (k > sizeof key->modulus || inputLength > k) return kRsaLengthError;
    BlockRoom block;
    if (const u32 result = private_block(block.bytes, &block.length, input, inputLength, key);
        result != kRsaOk) {
        return result;
    }
    if (block.length != k) return kRsaLengthError;
    if (k < kOverhead || block.bytes[0] != 0x00 || block.bytes[1] != 0x02) return kRsaDataError;
    // The data begins after the first 00 at an index from 2 to k - 2.
    u32 i = 2;
    while (i < k - 1 && block.bytes[i] != 0x00) ++i;
    if (i >= k - 1) return kRsaDataError;
    return deliver(block.bytes, block.length, i + 1, output, outputLength);
}

}  // namespace

u32 Pkcs1_Private_Encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                          const RSA_PRIVATE_KEY* key) {
    return private_encrypt<Block>(output, outputLength, input, inputLength, key);
}

u32 Pkcs1_Wide_Private_Encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                               const RSA_WIDE_PRIVATE_KEY* key) {
    return private_encrypt<WideBlock>(output, outputLength, input, inputLength, key);
}

u32 Pkcs1_Public_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                         const RSA_PUBLIC_KEY* key) {
    const u32 k = rsa_block_length(key->bits);
    if (k > kRsaMaxBlockBytes || inputLength > k) return kRsaLengthError;
    Block block;
    if (const u32 result = Rsa_Public_Block(block.bytes, &block.length, input, inputLength, key);
        result != kRsaOk) {
        return result;
    }
    if (block.length != k) return kRsaLengthError;
    return open_type1(block.bytes, k, output, outputLength);
}

u32 Pkcs1_Wide_Public_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                              const RSA_WIDE_PUBLIC_KEY* key) {
    const u32 k = rsa_block_length(key->bits);
    if (k > kRsaWideModulusBytes || inputLength > k) return kRsaLengthError;
    WideBlock block;
    if (const u32 result =
            Rsa_Wide_Public_Block(block.bytes, &block.length, input, inputLength, key);
        result != kRsaOk) {
        return result;
    }
    if (block.length != k) return kRsaLengthError;
    return open_type1(block.bytes, k, output, outputLength);
}

u32 Pkcs1_Private_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                          const RSA_PRIVATE_KEY* key) {
    return private_decrypt<Block>(output, outputLength, input, inputLength, key);
}

u32 Pkcs1_Wide_Private_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                               const RSA_WIDE_PRIVATE_KEY* key) {
    return private_decrypt<WideBlock>(output, outputLength, input, inputLength, key);
}
