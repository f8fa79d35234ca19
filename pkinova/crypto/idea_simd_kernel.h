// The IDEA rounds on vectors of 16-bit words, one block per lane. Included
// once per instruction set (no include guard) inside a namespace that
// provides the vector type V, the group size kGroup, the target string
// IDEA_SIMD_TARGET and the lane operations set1, add, sub, vxor, vand, vor,
// mullo, mulhi, eq, gt_signed, zero, and load_group / store_group, which move
// kGroup blocks between memory and four vectors of words x1..x4.

#define IDEA_SIMD_INLINE __attribute__((target(IDEA_SIMD_TARGET), always_inline)) inline

// a * b mod 65537 with 0 meaning 65536, in every lane, without branches.
// Non-zero operands: with the product hi * 65536 + lo, the result is lo - hi,
// plus 65537 when lo < hi (in 16 bits: plus 1). A zero operand (65536 = -1)
// gives 1 - a - b. The product is zero exactly when an operand is.
IDEA_SIMD_INLINE V mul(V a, V b) {
    const V lo = mullo(a, b);
    const V hi = mulhi(a, b);
    const V sign = set1(0x8000);
    const V borrow = gt_signed(vxor(hi, sign), vxor(lo, sign));  // all ones where hi > lo
    const V nonzero = sub(sub(lo, hi), borrow);
    const V zero_case = sub(sub(set1(1), a), b);
    const V is_zero = eq(vor(lo, hi), zero());
    return vxor(nonzero, vand(vxor(nonzero, zero_case), is_zero));
}

// 32-bit callers (Windows programs in particular) may enter with the stack
// aligned to 4 bytes only; the vectors kept on it need 16 or 32.
#ifdef __i386__
#define IDEA_SIMD_ENTRY __attribute__((target(IDEA_SIMD_TARGET), force_align_arg_pointer))
#else
#define IDEA_SIMD_ENTRY __attribute__((target(IDEA_SIMD_TARGET)))
#endif

IDEA_SIMD_ENTRY std::size_t crypt_groups(const u16* subkeys, const u8* input, u8* output,
                                         std::size_t blocks) {
    // The subkeys broadcast to every lane, wiped before returning.
    V k[kIdeaSubkeyCount];
    for (u32 i = 0; i < kIdeaSubkeyCount; ++i) k[i] = set1(subkeys[i]);
    std::size_t done = 0;
    for (; done + kGroup <= blocks; done += kGroup) {
        V x1, x2, x3, x4;
        load_group(input + done * kIdeaBlockLength, x1, x2, x3, x4);
        const V* r = k;
        for (int round = 0; round < 8; ++round, r += 6) {
            const V a1 = mul(x1, r[0]);
            const V a2 = add(x2, r[1]);
            const V a3 = add(x3, r[2]);
            const V a4 = mul(x4, r[3]);
            const V t0 = mul(r[4], vxor(a1, a3));
            const V t1 = mul(r[5], add(t0, vxor(a2, a4)));
            const V t2 = add(t0, t1);
            x1 = vxor(a1, t1);
            x4 = vxor(a4, t2);
            x2 = vxor(a3, t1);
            x3 = vxor(a2, t2);
        }
        // Output transformation; the middle words change places back.
        store_group(output + done * kIdeaBlockLength, mul(x1, r[0]), add(x3, r[1]), add(x2, r[2]),
                    mul(x4, r[3]));
    }
    secure_wipe(k, sizeof(k));
    return done;
}

#undef IDEA_SIMD_INLINE
#undef IDEA_SIMD_ENTRY
