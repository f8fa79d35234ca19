#include "crypto/montgomery_mulx.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(PKINOVA_PORTABLE_LIMBS)
#include <cpuid.h>
#define PKINOVA_HAVE_MULX 1
#endif

#if defined(PKINOVA_HAVE_MULX)

namespace {

// Layout of the scratch block the assembly reads and writes through one
// pointer: every register but that pointer holds accumulator limbs or
// temporaries.
constexpr int kOffsetA = 0;   // a, then T - m at the end
constexpr int kOffsetB = 64;  // b; for a square, a[j] << 1 at 64 + 8j
constexpr int kOffsetM = 128;
constexpr int kOffsetM0Inv = 192;
constexpr int kOffsetPointers = 200;  // the address of r
constexpr int kOffsetD = 272;         // for a square, limb j of 2a at 272 + 8j (j = 2..8)
static_assert(kOffsetD / 8 + 9 <= static_cast<int>(kMulxScratchLimbs));
// The assembly below spells these offsets out.
static_assert(kOffsetA == 0 && kOffsetB == 64 && kOffsetM == 128 && kOffsetM0Inv == 192 &&
              kOffsetPointers == 200 && kOffsetD == 272);

// Fills the block with the operands, the modulus, -m^-1 and the address of
// the result.
void load_block(u64* block, const u64* m, u64 m0inv, u64* r, const u64* a, const u64* b) {
    std::memcpy(block + kOffsetA / 8, a, 64);
    std::memcpy(block + kOffsetB / 8, b, 64);
    std::memcpy(block + kOffsetM / 8, m, 64);
    block[kOffsetM0Inv / 8] = m0inv;
    std::memcpy(block + kOffsetPointers / 8, &r, sizeof r);
}

}  // namespace

// The accumulator T is ten limbs held in ten registers. One step adds the
// product of RDX and one limb of a source into two neighbouring limbs: the
// low half through the carry chain of ADCX, the high half through the
// overflow chain of ADOX, so the two chains run side by side.
#define MULX_STEP(offset, low, high) \
    "mulxq " offset                  \
    "(%[block]), %%rax, %%rbx\n\t"   \
    "adcxq %%rax, " low              \
    "\n\t"                           \
    "adoxq %%rbx, " high "\n\t"

// T += RDX * source[0..7] (source at byte offset `base` in the block); the
// last carries of both chains end in t8 and t9.
#define MULX_ROW(base, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                                     \
    MULX_STEP(base "+0", t0, t1)                                \
    MULX_STEP(base "+8", t1, t2)                                \
    MULX_STEP(base "+16", t2, t3)                               \
    MULX_STEP(base "+24", t3, t4)                               \
    MULX_STEP(base "+32", t4, t5)                               \
    MULX_STEP(base "+40", t5, t6)                               \
    MULX_STEP(base "+48", t6, t7)                               \
    MULX_STEP(base "+56", t7, t8)                               \
    "movl $0, %%eax\n\t"                                        \
    "adcxq %%rax, " t8 "\n\t"                                   \
    "adoxq %%rax, " t9 "\n\t"                                   \
    "adcxq %%rax, " t9 "\n\t"

// One round of operand scanning: T += a[i] b, then T += q m with
// q = t0 (-m^-1) mod 2^64, which clears t0. Dividing by 2^64 is free: the
// next round names the registers one place further on, and the cleared t0
// becomes its t9. T stays below 2m between rounds, and below 2^577 within.
#define MULX_ROUND(i, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                         \
    "movq " #i                                                                        \
    "*8(%[block]), %%rdx\n\t" MULX_ROW("64", t0, t1, t2, t3, t4, t5, t6, t7, t8,      \
                                       t9) "movq " t0                                 \
                                           ", %%rdx\n\t"                              \
                                           "imulq 192(%[block]), %%rdx\n\t" MULX_ROW( \
                                               "128", t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)

// Squaring: a^2 = sum over i of a_i 2^(64i) (a_i 2^(64i) + 2 sum_{j>i} a_j 2^(64j)),
// so round i multiplies a_i by a_i at window position i, by a_{i+1} << 1 at
// i+1, and by the limbs j = i+2..8 of 2a: 43 products instead of 64. The
// limbs of 2a carry the top bit of a_{j-1}, which a_{j-1} << 1 drops. The
// window stays below 2^579 within a round, so t9 takes every carry.
#define SQR_ROW0(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("0", t0, t1)                               \
    MULX_STEP("72", t1, t2)                              \
    MULX_STEP("288", t2, t3)                             \
    MULX_STEP("296", t3, t4)                             \
    MULX_STEP("304", t4, t5)                             \
    MULX_STEP("312", t5, t6)                             \
    MULX_STEP("320", t6, t7)                             \
    MULX_STEP("328", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW1(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("8", t1, t2)                               \
    MULX_STEP("80", t2, t3)                              \
    MULX_STEP("296", t3, t4)                             \
    MULX_STEP("304", t4, t5)                             \
    MULX_STEP("312", t5, t6)                             \
    MULX_STEP("320", t6, t7)                             \
    MULX_STEP("328", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW2(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("16", t2, t3)                              \
    MULX_STEP("88", t3, t4)                              \
    MULX_STEP("304", t4, t5)                             \
    MULX_STEP("312", t5, t6)                             \
    MULX_STEP("320", t6, t7)                             \
    MULX_STEP("328", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW3(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("24", t3, t4)                              \
    MULX_STEP("96", t4, t5)                              \
    MULX_STEP("312", t5, t6)                             \
    MULX_STEP("320", t6, t7)                             \
    MULX_STEP("328", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW4(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("32", t4, t5)                              \
    MULX_STEP("104", t5, t6)                             \
    MULX_STEP("320", t6, t7)                             \
    MULX_STEP("328", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW5(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("40", t5, t6)                              \
    MULX_STEP("112", t6, t7)                             \
    MULX_STEP("328", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW6(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("48", t6, t7)                              \
    MULX_STEP("120", t7, t8)                             \
    MULX_STEP("336", t8, t9)                             \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROW7(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    "xorl %%eax, %%eax\n\t"                              \
    MULX_STEP("56", t7, t8)                              \
    "movl $0, %%eax\n\t"                                 \
    "adcxq %%rax, " t8 "\n\t"                            \
    "adoxq %%rax, " t9 "\n\t"                            \
    "adcxq %%rax, " t9 "\n\t"

#define SQR_ROUND(i, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                               \
    "movq " #i "*8(%[block]), %%rdx\n\t" SQR_ROW##i(                                       \
        t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) "movq " t0                                 \
                                                ", %%rdx\n\t"                              \
                                                "imulq 192(%[block]), %%rdx\n\t" MULX_ROW( \
                                                    "128", t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)

#define R0 "%%rcx"
#define R1 "%%rdi"
#define R2 "%%r8"
#define R3 "%%r9"
#define R4 "%%r10"
#define R5 "%%r11"
#define R6 "%%r12"
#define R7 "%%r13"
#define R8 "%%r14"
#define R9 "%%r15"

// Clears the ten accumulator registers.
#define MULX_CLEAR            \
    "xorl %%ecx, %%ecx\n\t"   \
    "xorl %%edi, %%edi\n\t"   \
    "xorl %%r8d, %%r8d\n\t"   \
    "xorl %%r9d, %%r9d\n\t"   \
    "xorl %%r10d, %%r10d\n\t" \
    "xorl %%r11d, %%r11d\n\t" \
    "xorl %%r12d, %%r12d\n\t" \
    "xorl %%r13d, %%r13d\n\t" \
    "xorl %%r14d, %%r14d\n\t" \
    "xorl %%r15d, %%r15d\n\t"

// After eight rounds T is t0..t8 = R8 R9 R0 .. R6, below 2m. T - m goes to
// the block (over a, no longer needed); the borrow out of t8 says whether T
// was below m, and conditional moves (which read their source either way)
// keep T or take T - m. The result goes straight to r, whose address the
// block holds.
#define MULX_FINISH_STEP(t, subtract, offset)    \
    "movq " t ", %%rax\n\t" subtract " " #offset \
    "+128(%[block]), %%rax\n\t"                  \
    "movq %%rax, " #offset "(%[block])\n\t"
#define MULX_KEEP(t, offset)            \
    "cmovncq " #offset "(%[block]), " t \
    "\n\t"                              \
    "movq " t ", " #offset "(%%rdx)\n\t"
#define MULX_FINISH                                                                     \
    MULX_FINISH_STEP(R8, "subq", 0)                                                     \
    MULX_FINISH_STEP(R9, "sbbq", 8)                                                     \
    MULX_FINISH_STEP(R0, "sbbq", 16)                                                    \
    MULX_FINISH_STEP(R1, "sbbq", 24)                                                    \
    MULX_FINISH_STEP(R2, "sbbq", 32)                                                    \
    MULX_FINISH_STEP(R3, "sbbq", 40)                                                    \
    MULX_FINISH_STEP(R4, "sbbq", 48)                                                    \
    MULX_FINISH_STEP(R5, "sbbq", 56)                                                    \
    "sbbq $0, " R6                                                                      \
    "\n\t"                                                                              \
    "movq 200(%[block]), %%rdx\n\t" MULX_KEEP(R8, 0) MULX_KEEP(R9, 8) MULX_KEEP(R0, 16) \
        MULX_KEEP(R1, 24) MULX_KEEP(R2, 32) MULX_KEEP(R3, 40) MULX_KEEP(R4, 48) MULX_KEEP(R5, 56)

#define MULX_CLOBBERS                                                                              \
    "rax", "rbx", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", \
        "memory"

bool mulx_available() {
    static const bool available = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
        constexpr unsigned kBmi2 = 1u << 8;
        constexpr unsigned kAdx = 1u << 19;
        return (ebx & kBmi2) != 0 && (ebx & kAdx) != 0;
    }();
    return available;
}

void mont_mul8_mulx(u64* r, const u64* a, const u64* b, const u64* m, u64 m0inv, u64* scratch) {
    u64* block = scratch;
    load_block(block, m, m0inv, r, a, b);
    asm volatile(MULX_CLEAR MULX_ROUND(0, R0, R1, R2, R3, R4, R5, R6, R7, R8, R9)
                     MULX_ROUND(1, R1, R2, R3, R4, R5, R6, R7, R8, R9, R0)
                         MULX_ROUND(2, R2, R3, R4, R5, R6, R7, R8, R9, R0, R1)
                             MULX_ROUND(3, R3, R4, R5, R6, R7, R8, R9, R0, R1, R2)
                                 MULX_ROUND(4, R4, R5, R6, R7, R8, R9, R0, R1, R2, R3)
                                     MULX_ROUND(5, R5, R6, R7, R8, R9, R0, R1, R2, R3, R4)
                                         MULX_ROUND(6, R6, R7, R8, R9, R0, R1, R2, R3, R4, R5)
                                             MULX_ROUND(7, R7, R8, R9, R0, R1, R2, R3, R4, R5, R6)
                                                 MULX_FINISH
                 :
                 : [block] "S"(block)
                 : MULX_CLOBBERS);
}

void mont_sqr8_mulx(u64* r, const u64* a, const u64* m, u64 m0inv, u64* scratch) {
    u64* block = scratch;
    load_block(block, m, m0inv, r, a, a);
#pragma GCC unroll 8
    for (int j = 1; j < 8; ++j) block[kOffsetB / 8 + j] = a[j] << 1;
#pragma GCC unroll 8
    for (int j = 2; j < 8; ++j) block[kOffsetD / 8 + j] = (a[j] << 1) | (a[j - 1] >> 63);
    block[kOffsetD / 8 + 8] = a[7] >> 63;
    asm volatile(MULX_CLEAR SQR_ROUND(0, R0, R1, R2, R3, R4, R5, R6, R7, R8, R9)
                     SQR_ROUND(1, R1, R2, R3, R4, R5, R6, R7, R8, R9, R0)
                         SQR_ROUND(2, R2, R3, R4, R5, R6, R7, R8, R9, R0, R1)
                             SQR_ROUND(3, R3, R4, R5, R6, R7, R8, R9, R0, R1, R2)
                                 SQR_ROUND(4, R4, R5, R6, R7, R8, R9, R0, R1, R2, R3)
                                     SQR_ROUND(5, R5, R6, R7, R8, R9, R0, R1, R2, R3, R4)
                                         SQR_ROUND(6, R6, R7, R8, R9, R0, R1, R2, R3, R4, R5)
                                             SQR_ROUND(7, R7, R8, R9, R0, R1, R2, R3, R4, R5, R6)
                                                 MULX_FINISH
                 :
                 : [block] "S"(block)
                 : MULX_CLOBBERS);
}

#else

bool mulx_available() { return false; }

void mont_mul8_mulx(u64*, const u64*, const u64*, const u64*, u64, u64*) {}
void mont_sqr8_mulx(u64*, const u64*, const u64*, u64, u64*) {}

#endif
