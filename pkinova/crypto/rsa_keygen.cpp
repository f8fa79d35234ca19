#include "crypto/rsa_keygen.h"

#include <array>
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

// A second filter in front of the Fermat test that rejects only candidates
// the test would reject anyway, so the accepted candidates stay the same.
// If a prime r divides a and 2^a = 2 (mod a), then 2^(a-1) = 1 (mod r), so
// the order of 2 modulo r divides a - 1. A candidate divisible by some r
// whose order of 2 does not divide a - 1 therefore fails the test; one
// divisible only by primes whose order does divide a - 1 (a base-2
// pseudoprime with that factor, or r itself) still goes to the test.
constexpr u32 kSievePrimeLimit = 4096;

struct SievePrimes {
    static constexpr u32 kCapacity = 600;
    u32 count = 0;
    std::array<u32, kCapacity> prime{};
    std::array<u32, kCapacity> order{};  // of 2 modulo prime
};

u32 pow2_mod(u32 exponent, u32 modulus) {
    u64 result = 1, base = 2;
    for (; exponent != 0; exponent >>= 1) {
        if (exponent & 1) result = result * base % modulus;
        base = base * base % modulus;
    }
    return static_cast<u32>(result);
}

// The order of 2 modulo the odd prime r: the divisor d of r - 1 with
// 2^d = 1 that no prime factor of d can be taken out of.
u32 order_of_two(u32 r) {
    u32 order = r - 1;
    u32 rest = r - 1;
    for (u32 f = 2; rest > 1; ++f) {
        if (rest % f != 0) continue;
        while (rest % f == 0) rest /= f;
        while (order % f == 0 && pow2_mod(order / f, r) == 1) order /= f;
    }
    return order;
}

const SievePrimes& sieve_primes() {
    static const SievePrimes primes = [] {
        SievePrimes t;
        for (u32 r = kTrialPrimes[std::size(kTrialPrimes) - 1] + 2; r < kSievePrimeLimit; r += 2) {
            bool prime = true;
            for (u32 f = 3; f * f <= r && prime; f += 2) prime = r % f != 0;
            if (!prime) continue;
            t.prime[t.count] = r;
            t.order[t.count] = order_of_two(r);
            ++t.count;
        }
        return t;
    }();
    return primes;
}

// For each sieve prime r: a mod r, and (a - 1) mod the order of 2 modulo r.
// Moving to the next candidate adds 2 to both. The updates and the verdict
// run without branches on the residues, as the residues describe the
// candidate that may become a secret prime.
struct Sieve {
    const SievePrimes& primes = sieve_primes();
    std::array<u32, SievePrimes::kCapacity> residue{};
    std::array<u32, SievePrimes::kCapacity> orderResidue{};

    explicit Sieve(const BigNum& a) {
        for (u32 i = 0; i < primes.count; ++i) {
            // One division modulo r * order (below 2^24) gives both residues.
            const u32 r = primes.prime[i], order = primes.order[i];
            const u32 combined = bn_mod_u32(a, r * order);
            residue[i] = combined % r;
            orderResidue[i] = (combined + order - 1) % order;
        }
    }
    Sieve(const Sieve&) = delete;
    ~Sieve() {
        secure_wipe(residue.data(), sizeof residue);
        secure_wipe(orderResidue.data(), sizeof orderResidue);
    }

    // True when the current candidate certainly fails the Fermat test.
    bool rejects() const {
        u32 rejected = 0;
        for (u32 i = 0; i < primes.count; ++i)
            rejected |= static_cast<u32>(residue[i] == 0) & static_cast<u32>(orderResidue[i] != 0);
        return rejected != 0;
    }

    void step() {
        for (u32 i = 0; i < primes.count; ++i) {
            const u32 r = residue[i] + 2;
            residue[i] = r - (primes.prime[i] & (0u - static_cast<u32>(r >= primes.prime[i])));
            // Every order here is at least 4 (2, 4 and 8 are below 13), so
            // one subtraction brings the sum back under it.
            const u32 o = orderResidue[i] + 2;
            orderResidue[i] = o - (primes.order[i] & (0u - static_cast<u32>(o >= primes.order[i])));
        }
    }
};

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
    // The product that gave qInv may have left its limbs in spilled slots.
    secure_wipe_stack();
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
    Sieve sieve(a);
    while (!(passes_trial_division(a, residue) && !sieve.rejects() && fermat_base2(a))) {
        if (bn_compare(a, last) > 0) return kRsaDataError;
        bn_add_u64(a, a, 2);
        residue = (residue + 2) % kTrialProduct;
        sieve.step();
    }
    prime = a;
    return kRsaOk;
}

namespace {

// The pair for a modulus length already checked, into the records of either
// form.
template <class PublicKey, class PrivateKey>
u32 generate_pair(PublicKey* publicKey, PrivateKey* privateKey, u32 modulusBits,
                  RANDOM_POOL* pool) {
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

    *publicKey = PublicKey{};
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

}  // namespace

u32 Rsa_Generate_Key_Pair(RSA_PUBLIC_KEY* publicKey, RSA_PRIVATE_KEY* privateKey, u32 modulusBits,
                          RANDOM_POOL* pool) {
    Random_Pool_Seed(pool);
    if (modulusBits < kRsaMinGeneratedBits || modulusBits > kRsaMaxModulusBits) {
        return kRsaModulusLengthError;
    }
    return generate_pair(publicKey, privateKey, modulusBits, pool);
}

u32 Rsa_Generate_Wide_Key_Pair(RSA_WIDE_PUBLIC_KEY* publicKey, RSA_WIDE_PRIVATE_KEY* privateKey,
                               u32 modulusBits, RANDOM_POOL* pool) {
    Random_Pool_Seed(pool);
    if (modulusBits <= kRsaMaxModulusBits || modulusBits > kRsaWidePrivateMaxModulusBits) {
        return kRsaModulusLengthError;
    }
    return generate_pair(publicKey, privateKey, modulusBits, pool);
}

bool generate_library_key_pair(RSA_PUBLIC_KEY* publicKey, RSA_PRIVATE_KEY* privateKey) {
    return Rsa_Generate_Key_Pair(publicKey, privateKey, kRsaMaxModulusBits, thread_random_pool()) ==
           kRsaOk;
}
