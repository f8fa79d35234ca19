#include "crypto/rsa_keygen.h"

#include <span>
#include <utility>

#include "crypto/montgomery.h"
#include "crypto/secure_wipe.h"

namespace {

// Trial divisors, tried in this order, and their product: a candidate's
// residue modulo the product gives its residue modulo each of them, and it
// moves by 2 with every step of the search.
constexpr u32 kTrialPrimes[] = {3, 5, 7, 11};
constexpr u32 kTrialProduct = 3 * 5 * 7 * 11;

// The small-factor rule: a one-digit (32-bit) candidate equal to a trial
// prime passes at once; otherwise a trial prime dividing it rejects it.
bool passes_trial_division(const BigNum& a, u32 residue) {
    const bool oneDigit = a.bit_length() <= 32;
    for (u32 prime : kTrialPrimes) {
        if (oneDigit && a.limb(0) == prime) return true;
        if (residue % prime == 0) return false;
    }
    return true;
}

// Inverse of a modulo a small prime modulus (a not divisible by it), by
// the extended Euclidean algorithm on machine words.
u64 small_inverse(u64 a, u64 modulus) {
    long long r0 = static_cast<long long>(modulus), r1 = static_cast<long long>(a % modulus);
    long long s0 = 0, s1 = 1;
    while (r1 != 0) {
        const long long q = r0 / r1;
        r0 = std::exchange(r1, r0 - q * r1);
        s0 = std::exchange(s1, s0 - q * s1);
    }
    return static_cast<u64>(s0 < 0 ? s0 + static_cast<long long>(modulus) : s0);
}

// x = e^-1 mod m for the small prime e, m not a multiple of e: with
// t = m^-1 mod e, 1 + (e - t) m is divisible by e, and its quotient is below
// m. This needs only divisions by e, not a Euclidean algorithm on m.
void inverse_of_exponent(BigNum& x, u32 e, const BigNum& m) {
    const u64 t = small_inverse(bn_mod_u32(m, e), e);
    BigNum scaled;
    bn_mul(scaled, m, BigNum(e - t));
    bn_add_u64(scaled, scaled, 1);
    bn_div_u32(x, scaled, e);
}

// qInv = q^(p-2) mod p by Fermat's little theorem, in constant time; should p
// be a base-2 pseudoprime after all, the Euclidean algorithm takes over.
bool crt_coefficient(BigNum& qInv, const BigNum& p, const BigNum& q) {
    MontModulus ctx;
    if (!mont_setup(ctx, p, ModulusKind::Secret)) return false;
    BigNum exponent;
    bn_sub_u64(exponent, p, 2);
    u64 x[kMontMaxLimbs];
    mont_to(ctx, x, q);
    mont_exp_secret(ctx, x, x, exponent, 64 * ctx.limbs);
    mont_from(ctx, qInv, x);
    secure_wipe(x, sizeof x);
    BigNum check, rest;
    bn_mul(check, qInv, q);
    bn_mod(rest, check, p);
    if (bn_compare(rest, BigNum(1)) == 0) return true;
    return bn_mod_inverse(qInv, q, p);
}

// A prime p with gcd(p - 1, e) = 1, searching again until one is found.
u32 generate_prime(BigNum& p, u32 bits, u32 digits, RANDOM_POOL* pool) {
    for (;;) {
        if (const u32 result = find_probable_prime(p, bits, digits, pool); result != kRsaOk) {
            return result;
        }
        BigNum pMinus1, divisor;
        bn_sub_u64(pMinus1, p, 1);
        bn_gcd(divisor, pMinus1, BigNum(kRsaPublicExponent));
        if (bn_compare(divisor, BigNum(1)) == 0) return kRsaOk;
    }
}

void put_field(std::span<u8> field, const BigNum& value) { value.get_bytes(field); }

}  // namespace

u32 find_probable_prime(BigNum& prime, u32 bits, u32 digits, RANDOM_POOL* pool) {
    BigNum low, high;  // [3 * 2^(bits-2), 2^bits - 1]
    bn_shift_left(low, BigNum(3), bits - 2);
    bn_shift_left(high, BigNum(1), bits);
    bn_sub_u64(high, high, 1);

    u8 drawn[4 * kMontMaxLimbs * 2];
    const u32 drawLength = 4 * digits;
    if (drawLength > sizeof drawn) return kRsaDataError;
    if (const u32 result = Random_Pool_Generate(pool, drawn, drawLength); result != kRsaOk) {
        return result;
    }
    BigNum a;
    a.set_bytes({drawn, drawLength});
    secure_wipe(drawn, sizeof drawn);

    // a = low + (a mod (high - low + 1)), then odd without leaving the range.
    BigNum span;
    bn_sub(span, high, low);
    bn_add_u64(span, span, 1);
    bn_mod(a, a, span);
    bn_add(a, a, low);
    if (!a.is_odd()) bn_add_u64(a, a, 1);
    if (bn_compare(a, low) < 0) bn_add_u64(a, a, 2);
    if (bn_compare(a, high) > 0) bn_sub_u64(a, a, 2);

    BigNum last;  // the last candidate from which a step stays in range
    bn_sub_u64(last, high, 2);
    u32 residue = bn_mod_u32(a, kTrialProduct);
    while (!(passes_trial_division(a, residue) && fermat_base2(a))) {
        if (bn_compare(a, last) > 0) return kRsaDataError;
        bn_add_u64(a, a, 2);
        residue = (residue + 2) % kTrialProduct;
    }
    prime = a;
    return kRsaOk;
}

u32 Rsa_Generate_Key_Pair(RSA_PUBLIC_KEY* publicKey, RSA_PRIVATE_KEY* privateKey, u32 modulusBits,
                          RANDOM_POOL* pool) {
    Random_Pool_Seed(pool);
    if (modulusBits < kRsaMinGeneratedBits || modulusBits > kRsaMaxModulusBits) {
        return kRsaModulusLengthError;
    }
    const u32 modulusDigits = (modulusBits + 31) / 32;
    const u32 primeDigits = (modulusDigits + 1) / 2;
    const u32 pBits = (modulusBits + 1) / 2;
    const u32 qBits = modulusBits - pBits;
    const BigNum e(kRsaPublicExponent);

    BigNum p, q;
    if (const u32 result = generate_prime(p, pBits, primeDigits, pool); result != kRsaOk)
        return result;
    if (const u32 result = generate_prime(q, qBits, primeDigits, pool); result != kRsaOk)
        return result;
    if (bn_compare(p, q) < 0) std::swap(p, q);

    BigNum n, pMinus1, qMinus1, phi, d, dP, dQ, qInv;
    bn_mul(n, p, q);
    bn_sub_u64(pMinus1, p, 1);
    bn_sub_u64(qMinus1, q, 1);
    bn_mul(phi, pMinus1, qMinus1);
    // e is prime and divides neither p - 1 nor q - 1, so it is invertible
    // modulo each of them and modulo their product; e^-1 mod (p - 1) is
    // d mod (p - 1).
    inverse_of_exponent(d, kRsaPublicExponent, phi);
    inverse_of_exponent(dP, kRsaPublicExponent, pMinus1);
    inverse_of_exponent(dQ, kRsaPublicExponent, qMinus1);
    // Equal primes have no coefficient.
    if (!crt_coefficient(qInv, p, q)) return kRsaDataError;

    *publicKey = RSA_PUBLIC_KEY{};
    publicKey->bits = static_cast<u16>(modulusBits);
    put_field(publicKey->modulus, n);
    put_field(publicKey->publicExponent, e);

    secure_wipe(privateKey, sizeof *privateKey);
    privateKey->bits = static_cast<u16>(modulusBits);
    put_field(privateKey->modulus, n);
    put_field(privateKey->publicExponent, e);
    put_field(privateKey->privateExponent, d);
    put_field(privateKey->prime1, p);
    put_field(privateKey->prime2, q);
    put_field(privateKey->exponent1, dP);
    put_field(privateKey->exponent2, dQ);
    put_field(privateKey->coefficient, qInv);
    return kRsaOk;
}

bool generate_library_key_pair(RSA_PUBLIC_KEY* publicKey, RSA_PRIVATE_KEY* privateKey) {
    return Rsa_Generate_Key_Pair(publicKey, privateKey, kRsaMaxModulusBits,
                                 process_random_pool()) == kRsaOk;
}
