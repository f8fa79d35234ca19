// The raw RSA operations: RSAEP with the public exponent (for the key
// records and for wide public keys), RSADP by the Chinese remainder theorem
// (for the key records and for wide private keys).
#include <cstring>
#include <span>

#include "crypto/bignum.h"
#include "crypto/montgomery.h"
#include "crypto/montgomery_ifma.h"
#include "crypto/montgomery_wide.h"
#include "crypto/rsa_engine.h"
#include "crypto/secure_wipe.h"

namespace {

BigNum field_value(std::span<const u8> field) {
    BigNum value;
    value.set_bytes(field);  // a field of at most 512 bytes always fits
    return value;
}

// The input as an integer, or false when it is wider than the key's modulus
// field (and so not below the key's modulus).
bool input_value(BigNum& value, const u8* input, u32 inputLength, u32 fieldBytes) {
    std::span<const u8> bytes(input, inputLength);
    while (!bytes.empty() && bytes.front() == 0) bytes = bytes.subspan(1);
    if (bytes.size() > fieldBytes) return false;
    return value.set_bytes(bytes);
}

// m = c^e mod n, with Montgomery arithmetic for the odd moduli of real keys
// and long division for any other.
void public_power(BigNum& m, const BigNum& c, const BigNum& e, const BigNum& n) {
    MontModulus ctx;
    if (!mont_setup(ctx, n, ModulusKind::Public)) {
        bn_mod_exp(m, c, e, n);
        return;
    }
    u64 x[kMontMaxLimbs];
    mont_to(ctx, x, c);
    mont_exp_public(ctx, x, x, e);
    mont_from(ctx, m, x);
    secure_wipe(x, sizeof x);
}

// The exponent width the private powers scan: every bit position up to the
// modulus's width (or the exponent's, for a record whose exponent is wider),
// so that the time does not depend on the length of the exponent.
u32 exponent_width(const MontModulus& ctx, const BigNum& d) {
    return 64 * (d.size() > ctx.limbs ? d.size() : ctx.limbs);
}

// The CRT values of the record and the working values of one private
// operation, wiped when it ends.
struct CrtWork {
    BigNum p, q, dP, dQ, qInv;
    MontModulus modP, modQ;
    u64 mP[kMontMaxLimbs];
    u64 mQ[kMontMaxLimbs];
    u64 term[kMontMaxLimbs];
    BigNum mQValue, h, m;
    ~CrtWork() {
        secure_wipe(mP, sizeof mP);
        secure_wipe(mQ, sizeof mQ);
        secure_wipe(term, sizeof term);
    }
};

// Limbs of a big-endian byte string, least significant first; count limbs
// hold at least the string's bytes.
void limbs_of(std::span<const u8> bytes, u64* limbs, u32 count) {
    std::memset(limbs, 0, count * sizeof(u64));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        limbs[i / 8] |= static_cast<u64>(bytes[bytes.size() - 1 - i]) << (8 * (i % 8));
    }
}

// The operands and the result of one wide public operation, wiped when it
// ends.
struct WideWork {
    u64 n[kWideMaxLimbs];
    u64 e[kWideMaxLimbs];
    u64 value[kWideMaxLimbs];
    WideModulus modulus;
    ~WideWork() {
        secure_wipe(n, sizeof n);
        secure_wipe(e, sizeof e);
        secure_wipe(value, sizeof value);
    }
};

}  // namespace

u32 Rsa_Public_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                     const RSA_PUBLIC_KEY* key) {
    const u32 k = rsa_block_length(key->bits);
    if (k > kRsaMaxBlockBytes) return kRsaLengthError;
    const BigNum n = field_value(key->modulus);
    BigNum c;
    if (!input_value(c, input, inputLength, kRsaModulusBytes) || bn_compare(c, n) >= 0) {
        return kRsaDataError;
    }
    BigNum m;
    public_power(m, c, field_value(key->publicExponent), n);
    m.get_bytes({output, k});
    *outputLength = k;
    return kRsaOk;
}

namespace {

// Garner's recombination: with mP = c^dP mod p and mQ = c^dQ mod q,
// h = (mP - mQ) qInv mod p and m = h q + mQ. The subtraction and the product
// with qInv are done on Montgomery forms modulo p, which keeps them in
// constant time.
// The same steps serve the key records and the wide private keys.
template <class Key>
u32 private_block(u8* output, u32* outputLength, const u8* input, u32 inputLength, const Key* key) {
    const u32 k = rsa_block_length(key->bits);
    if (k > sizeof key->modulus) return kRsaLengthError;
    BigNum c;
    if (!input_value(c, input, inputLength, sizeof key->modulus) ||
        bn_compare(c, field_value(key->modulus)) >= 0) {
        return kRsaDataError;
    }
    CrtWork w;
    w.p = field_value(key->prime1);
    w.q = field_value(key->prime2);
    w.dP = field_value(key->exponent1);
    w.dQ = field_value(key->exponent2);
    w.qInv = field_value(key->coefficient);
    // Montgomery arithmetic needs odd moduli, as every prime above 2 is; a
    // record with an even or trivial prime is no usable key.
    if (!mont_setup(w.modP, w.p, ModulusKind::Secret) ||
        !mont_setup(w.modQ, w.q, ModulusKind::Secret)) {
        return kRsaDataError;
    }

    // mP = c^dP mod p and mQ = c^dQ mod q, in Montgomery form; the two
    // powers of a key with primes of equal size run side by side.
    mont_to(w.modP, w.mP, c);
    mont_to(w.modQ, w.mQ, c);
    const u32 widthP = exponent_width(w.modP, w.dP);
    const u32 widthQ = exponent_width(w.modQ, w.dQ);
    if (widthP == widthQ) {
        mont_exp_secret_pair(w.modP, w.mP, w.mP, w.dP, w.modQ, w.mQ, w.mQ, w.dQ, widthP);
    } else {
        mont_exp_secret(w.modP, w.mP, w.mP, w.dP, widthP);
        mont_exp_secret(w.modQ, w.mQ, w.mQ, w.dQ, widthQ);
    }
    mont_from(w.modQ, w.mQValue, w.mQ);

    // (mP - mQ) R mod p, then times qInv R, out of Montgomery form: h.
    mont_to(w.modP, w.term, w.mQValue);
    mont_sub(w.modP, w.mP, w.mP, w.term);
    mont_to(w.modP, w.term, w.qInv);
    mont_mul(w.modP, w.mP, w.mP, w.term);
    mont_from(w.modP, w.h, w.mP);

    bn_mul(w.m, w.h, w.q);
    bn_add(w.m, w.m, w.mQValue);
    w.m.get_bytes({output, k});
    *outputLength = k;
    return kRsaOk;
}

}  // namespace

u32 Rsa_Private_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                      const RSA_PRIVATE_KEY* key) {
    return private_block(output, outputLength, input, inputLength, key);
}

u32 Rsa_Wide_Private_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                           const RSA_WIDE_PRIVATE_KEY* key) {
    if (key->bits <= kRsaMaxModulusBits || key->bits > kRsaWidePrivateMaxModulusBits) {
        return kRsaLengthError;
    }
    return private_block(output, outputLength, input, inputLength, key);
}

u32 Rsa_Wide_Public_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                          const RSA_WIDE_PUBLIC_KEY* key) {
    if (key->bits <= kRsaMaxModulusBits || key->bits > kRsaWideMaxModulusBits) {
        return kRsaLengthError;
    }
    const u32 k = rsa_block_length(key->bits);
    // The input's significant bytes must fit the modulus's length before its
    // value is compared with the modulus.
    std::span<const u8> bytes(input, inputLength);
    while (!bytes.empty() && bytes.front() == 0) bytes = bytes.subspan(1);
    if (bytes.size() > k) return kRsaDataError;
    WideWork w;
    const u32 limbs = (k + 7) / 8;
    limbs_of({key->modulus + kRsaWideModulusBytes - k, k}, w.n, limbs);
    limbs_of(key->publicExponent, w.e, kWideMaxLimbs);
    limbs_of(bytes, w.value, limbs);
    u32 top = limbs;
    while (top > 0 && w.value[top - 1] == w.n[top - 1]) --top;
    if (top == 0 || w.value[top - 1] > w.n[top - 1]) return kRsaDataError;
    // Every real modulus is odd; an even one has no Montgomery form.
    if (!wide_modulus_usable(w.n, limbs)) return kRsaDataError;
    if (mont_product_path() == ProductPath::Ifma && ifma_serves_limbs(limbs)) {
        ifma_power_public(w.value, w.value, w.n, limbs, w.e, kWideMaxLimbs);
    } else {
        wide_setup(w.modulus, w.n, limbs);
        wide_power_public(w.modulus, w.value, w.value, w.e, kWideMaxLimbs);
    }
    for (u32 i = 0; i < k; ++i)
        output[k - 1 - i] = static_cast<u8>(w.value[i / 8] >> (8 * (i % 8)));
    *outputLength = k;
    return kRsaOk;
}
