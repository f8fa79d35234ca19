#include "crypto/montgomery_mulx.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define PKINOVA_HAVE_MULX 1
#endif

#if defined(PKINOVA_HAVE_MULX)

namespace {

// Layout of the scratch block the assembly reads and writes through one
// pointer: every register but that pointer holds accumulator limbs or
// temporaries.
constexpr int kOffsetA = 0;
constexpr int kOffsetB = 64;
constexpr int kOffsetM = 128;
constexpr int kOffsetM0Inv = 192;
constexpr int kOffsetOut = 200;  // the eight limbs of the result
static_assert(kOffsetOut / 8 + kMulxLimbs <= static_cast<int>(kMulxScratchLimbs));

}  // namespace

// The accumulator T is ten limbs held in ten registers. One step adds the
// product of RDX and one limb of a source into two neighbouring limbs: the
// low half through the carry chain of ADCX, the high half through the
// overflow chain of ADOX, so the two chains run side by side.
#define MULX_STEP(offset, low, high)                 \
    "mulxq " offset "(%[block]), %%rax, %%rbx\n\t"   \
    "adcxq %%rax, " low "\n\t"                       \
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
#define MULX_ROUND(i, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)          \
    "movq " #i "*8(%[block]), %%rdx\n\t"                               \
    MULX_ROW("64", t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)             \
    "movq " t0 ", %%rdx\n\t"                                           \
    "imulq 192(%[block]), %%rdx\n\t"                                   \
    MULX_ROW("128", t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)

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
    std::memcpy(block + kOffsetA / 8, a, 64);
    std::memcpy(block + kOffsetB / 8, b, 64);
    std::memcpy(block + kOffsetM / 8, m, 64);
    block[kOffsetM0Inv / 8] = m0inv;
    asm volatile(
        "xorl %%ecx, %%ecx\n\t"
        "xorl %%edi, %%edi\n\t"
        "xorl %%r8d, %%r8d\n\t"
        "xorl %%r9d, %%r9d\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "xorl %%r11d, %%r11d\n\t"
        "xorl %%r12d, %%r12d\n\t"
        "xorl %%r13d, %%r13d\n\t"
        "xorl %%r14d, %%r14d\n\t"
        "xorl %%r15d, %%r15d\n\t"
        MULX_ROUND(0, R0, R1, R2, R3, R4, R5, R6, R7, R8, R9)
        MULX_ROUND(1, R1, R2, R3, R4, R5, R6, R7, R8, R9, R0)
        MULX_ROUND(2, R2, R3, R4, R5, R6, R7, R8, R9, R0, R1)
        MULX_ROUND(3, R3, R4, R5, R6, R7, R8, R9, R0, R1, R2)
        MULX_ROUND(4, R4, R5, R6, R7, R8, R9, R0, R1, R2, R3)
        MULX_ROUND(5, R5, R6, R7, R8, R9, R0, R1, R2, R3, R4)
        MULX_ROUND(6, R6, R7, R8, R9, R0, R1, R2, R3, R4, R5)
        MULX_ROUND(7, R7, R8, R9, R0, R1, R2, R3, R4, R5, R6)
        // T is t0..t8 = R8 R9 R0 .. R6, below 2m. T - m goes to the
        // block (over a, no longer needed); the borrow out of t8 says
        // whether T was below m, and conditional moves (which read their
        // source either way) keep T or take T - m.
        "movq " R8 ", %%rax\n\t"
        "subq 128(%[block]), %%rax\n\t"
        "movq %%rax, 0(%[block])\n\t"
        "movq " R9 ", %%rax\n\t"
        "sbbq 136(%[block]), %%rax\n\t"
        "movq %%rax, 8(%[block])\n\t"
        "movq " R0 ", %%rax\n\t"
        "sbbq 144(%[block]), %%rax\n\t"
        "movq %%rax, 16(%[block])\n\t"
        "movq " R1 ", %%rax\n\t"
        "sbbq 152(%[block]), %%rax\n\t"
        "movq %%rax, 24(%[block])\n\t"
        "movq " R2 ", %%rax\n\t"
        "sbbq 160(%[block]), %%rax\n\t"
        "movq %%rax, 32(%[block])\n\t"
        "movq " R3 ", %%rax\n\t"
        "sbbq 168(%[block]), %%rax\n\t"
        "movq %%rax, 40(%[block])\n\t"
        "movq " R4 ", %%rax\n\t"
        "sbbq 176(%[block]), %%rax\n\t"
        "movq %%rax, 48(%[block])\n\t"
        "movq " R5 ", %%rax\n\t"
        "sbbq 184(%[block]), %%rax\n\t"
        "movq %%rax, 56(%[block])\n\t"
        "sbbq $0, " R6 "\n\t"
        "cmovncq 0(%[block]), " R8 "\n\t"
        "cmovncq 8(%[block]), " R9 "\n\t"
        "cmovncq 16(%[block]), " R0 "\n\t"
        "cmovncq 24(%[block]), " R1 "\n\t"
        "cmovncq 32(%[block]), " R2 "\n\t"
        "cmovncq 40(%[block]), " R3 "\n\t"
        "cmovncq 48(%[block]), " R4 "\n\t"
        "cmovncq 56(%[block]), " R5 "\n\t"
        "movq " R8 ", 200(%[block])\n\t"
        "movq " R9 ", 208(%[block])\n\t"
        "movq " R0 ", 216(%[block])\n\t"
        "movq " R1 ", 224(%[block])\n\t"
        "movq " R2 ", 232(%[block])\n\t"
        "movq " R3 ", 240(%[block])\n\t"
        "movq " R4 ", 248(%[block])\n\t"
        "movq " R5 ", 256(%[block])\n\t"
        :
        : [block] "S"(block)
        : "rax", "rbx", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
          "cc", "memory");
    std::memcpy(r, block + kOffsetOut / 8, 64);
}

#else

bool mulx_available() { return false; }

void mont_mul8_mulx(u64*, const u64*, const u64*, const u64*, u64, u64*) {}

#endif
