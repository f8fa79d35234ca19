#include "freed_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

extern "C" void __real_free(void*);
extern "C" void* __real_realloc(void*, std::size_t);
extern "C" void __wrap_free(void*);

namespace {

// Freed bytes are copied into one reserved region, so that recording them
// allocates nothing itself.
constexpr std::size_t kRecordCapacity = std::size_t{1} << 30;
constexpr std::size_t kStackSize = std::size_t{1} << 20;

char* g_record = nullptr;
std::size_t g_recorded = 0;
std::atomic<bool> g_recording{false};
bool g_overflowed = false;

void Record(void* block) {
    if (!block || !g_recording.load(std::memory_order_relaxed)) return;
    const std::size_t size = malloc_usable_size(block);
    if (size > kRecordCapacity - g_recorded) {
        g_overflowed = true;
        return;
    }
    std::memcpy(g_record + g_recorded, block, size);
    g_recorded += size;
}

// Blocks the C library frees itself (a stream's buffer, say) bypass the
// wrapper; blocks of the sizes it uses, taken afresh once the body is done
// and freed again, bring their stale contents into the record.
void RecordReusedBlocks() {
    void* blocks[8];
    for (std::size_t i = 0; i < 8; ++i) blocks[i] = std::malloc(i < 4 ? 4096 : 8192);
    for (void* block : blocks) __wrap_free(block);
}

void* RunBody(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    RecordReusedBlocks();
    return nullptr;
}

}  // namespace

extern "C" void __wrap_free(void* block) {
    Record(block);
    __real_free(block);
}

extern "C" void* __wrap_realloc(void* block, std::size_t size) {
    Record(block);
    return __real_realloc(block, size);
}

// operator new and delete go through malloc and the wrapped free, so blocks
// of the standard containers are recorded as well.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { __wrap_free(block); }
void operator delete[](void* block) noexcept { __wrap_free(block); }
void operator delete(void* block, std::size_t) noexcept { __wrap_free(block); }
void operator delete[](void* block, std::size_t) noexcept { __wrap_free(block); }

namespace keywipe {

std::string LeftBehind(const std::function<void()>& body) {
    if (!g_record) {
        void* region = mmap(nullptr, kRecordCapacity, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED) throw std::runtime_error("cannot reserve the record");
        g_record = static_cast<char*>(region);
    }
    void* stack =
        mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) throw std::runtime_error("cannot map a stack");
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kStackSize);

    g_recorded = 0;
    g_overflowed = false;
    g_recording = true;
    pthread_t thread;
    const int started =
        pthread_create(&thread, &attributes, RunBody, const_cast<std::function<void()>*>(&body));
    if (started == 0) pthread_join(thread, nullptr);
    g_recording = false;
    pthread_attr_destroy(&attributes);

    std::string left(static_cast<char*>(stack), kStackSize);
    left.append(g_record, g_recorded);
    munmap(stack, kStackSize);
    if (started != 0) throw std::runtime_error("cannot start the thread");
    if (g_overflowed) throw std::runtime_error("more freed bytes than the record holds");
    return left;
}

}  // namespace keywipe
