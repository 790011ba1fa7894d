// The memory of lenqua::Array, and how many threads this process may give an OpenMP team.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "common/fill.hpp"
#include "lenqua/rule.hpp"

namespace lenqua {
namespace {

// Fresh anonymous pages read as zero already, and the first write to a fresh huge page costs far
// less than to fresh 4 KiB pages (docs/performance.md, the hardware limit). Large buffers are
// therefore mapped 2 MiB-aligned and marked for huge pages; their last huge page is whole only
// when that wastes at most 512 KiB, so that the two arrays of a rule stay within 16n bytes +
// 1 MiB. Smaller buffers come from calloc, which reuses freed heap memory.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMaxHugeTail = std::size_t{512} << 10;
constexpr std::size_t kMapFrom = kHugePage - kMaxHugeTail;

std::size_t mapped_length(std::size_t bytes) {
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    return whole - bytes <= kMaxHugeTail ? whole : bytes;
}

std::uintptr_t round_up(std::uintptr_t a, std::uintptr_t to) { return (a + to - 1) / to * to; }

double* allocate_zeroed(std::size_t count) {
    const std::size_t bytes = count * sizeof(double);
    if (bytes < kMapFrom) {
        void* const p = std::calloc(bytes, 1);
        if (p == nullptr && bytes != 0) throw std::bad_alloc();
        return static_cast<double*>(p);
    }
    // Reserve a huge page more than needed, keep the 2 MiB-aligned window and unmap the rest.
    const std::size_t length = mapped_length(bytes);
    const std::size_t reserve = length + kHugePage;
    void* const m = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t start = round_up(base, kHugePage);
    const std::uintptr_t end = round_up(start + length, 4096);
    if (start > base) munmap(m, start - base);
    if (base + reserve > end) munmap(reinterpret_cast<void*>(end), base + reserve - end);
    // Advice only: without transparent huge pages the buffer is simply made of small pages.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<double*>(start);
}

void release_zeroed(double* p, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(double);
    if (bytes < kMapFrom) {
        std::free(p);
    } else {
        munmap(p, mapped_length(bytes));
    }
}

// Set in the child of every fork after the library was loaded.
std::atomic<bool> forked_child{false};

void mark_forked_child() noexcept { forked_child.store(true, std::memory_order_relaxed); }

// Registered when the library is loaded, before any team can have started.
const int fork_handler_registered = pthread_atfork(nullptr, nullptr, mark_forked_child);

}  // namespace

double QuadPair::x() const { return std::cos(theta); }

Array::Array(std::size_t size) {
    if (size > max_size()) {
        throw std::length_error("an array holds at most 2^60 - 1 doubles (asked for " +
                                std::to_string(size) + ")");
    }
    if (size == 0) return;  // no storage, as for an empty std::vector
    data_ = allocate_zeroed(size);
    size_ = size;
}

Array::Array(const Array& other) : Array(other.size_) {
    if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(double));
}

Array::~Array() { release_zeroed(data_, size_); }

bool operator==(const Array& a, const Array& b) noexcept {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
        if (!(a.data_[i] == b.data_[i])) return false;
    }
    return true;
}

namespace {

// The stack a new team thread maps: OMP_STACKSIZE or GOMP_STACKSIZE (a number with an optional
// B, K, M or G; kilobytes without one), else the threads' default, plus a guard page's worth.
std::size_t thread_stack_bytes() noexcept {
    constexpr std::size_t kSlack = std::size_t{64} << 10;
    for (const char* name : {"OMP_STACKSIZE", "GOMP_STACKSIZE"}) {
        const char* text = std::getenv(name);
        if (text == nullptr || *text == '\0') continue;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        while (*end == ' ') ++end;
        int shift = 10;
        switch (*end) {
            case 'b': case 'B': shift = 0; break;
            case 'm': case 'M': shift = 20; break;
            case 'g': case 'G': shift = 30; break;
            default: break;
        }
        if (value > (~0ULL >> 30)) return ~std::size_t{0};
        return static_cast<std::size_t>(value << shift) + kSlack;
    }
    std::size_t bytes = std::size_t{8} << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        std::size_t size = 0;
        if (pthread_attr_getstacksize(&attr, &size) == 0 && size != 0) bytes = size;
        pthread_attr_destroy(&attr);
    }
    return bytes + kSlack;
}

// The address space the process has mapped, or 0 where /proc cannot tell.
std::size_t mapped_bytes() noexcept {
    std::FILE* const f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long long pages = 0;
    const int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    if (got != 1) return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

namespace detail {

int team_threads() noexcept {
    static_cast<void>(fork_handler_registered);
    if (forked_child.load(std::memory_order_relaxed)) return 1;
#ifdef _OPENMP
    const int wanted = omp_get_max_threads();
#else
    const int wanted = 1;  // without OpenMP every loop runs on the calling thread
#endif
    if (wanted < 2) return 1;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    const std::size_t cap = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t used = mapped_bytes();
    if (used == 0 || used >= cap) return 1;
    const std::size_t extra = (cap - used) / 2 / thread_stack_bytes();
    return extra >= static_cast<std::size_t>(wanted - 1) ? wanted : 1 + static_cast<int>(extra);
}

}  // namespace detail
}  // namespace lenqua
