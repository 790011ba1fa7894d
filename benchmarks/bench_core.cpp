// The hardware limit of a whole rule. The bare work one node needs is the asymptotic pair's
// arithmetic with its one sin, the one cos, and the two doubles written; this file times that
// kernel over a whole rule, once into memory already mapped and once into fresh memory obtained
// in several ways, beside lenqua::roots_legendre itself on one and on two threads.
//
// The kernel evaluates GLPairS from the core's internal header, inlined as in the library, but
// with no allocation, no threads and no branch on the order. Every kernel benchmark first checks
// that it reproduces roots_legendre bit for bit, so it does exactly the work the library must.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "legendre/asymptotic.hpp"
#include <lenqua/lenqua.hpp>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Node k (near half) of the n-point rule; `mirror` reflects the angle. Writes x and w.
inline void node(std::uint64_t n, std::uint64_t k, bool mirror, double* x, double* w) {
    const lenqua::QuadPair p = lenqua::legendre::GLPairS(n, k);
    *x = std::cos(mirror ? lenqua::detail::kPi - p.theta : p.theta);
    *w = p.weight;
}

// The whole rule of order n > 100 on one thread: the far half from the mirrored near-half
// nodes, then the near half, each slot written once, in ascending address order.
void kernel(std::uint64_t n, double* x, double* w) {
    const std::uint64_t far = n / 2;
    for (std::uint64_t s = 0; s < far; ++s) node(n, s + 1, true, x + s, w + s);
    for (std::uint64_t s = far; s < n; ++s) node(n, n - s, false, x + s, w + s);
}

// Two buffers of n doubles from fresh anonymous pages, optionally asked for as transparent
// huge pages (aligned to 2 MiB, length rounded up to whole huge pages).
struct FreshPages {
    FreshPages(std::size_t n, bool huge) {
        const std::size_t bytes = n * sizeof(double);
        length = huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
        for (double** p : {&x, &w}) *p = map(huge);
    }
    ~FreshPages() {
        for (double* p : {x, w}) munmap(p, length);
    }
    double* map(bool huge) const {
        const std::size_t reserve = huge ? length + kHugePage : length;
        void* m = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        if (!huge) return static_cast<double*>(m);
        const auto base = reinterpret_cast<std::uintptr_t>(m);
        const std::uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
        if (start > base) munmap(m, start - base);
        const std::uintptr_t end = base + reserve;
        if (end > start + length) munmap(reinterpret_cast<void*>(start + length), end - start - length);
        madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
        return reinterpret_cast<double*>(start);
    }
    std::size_t length = 0;
    double* x = nullptr;
    double* w = nullptr;
};

enum class Memory { kMapped, kFresh4K, kFreshHuge, kZeroFilledVector };

bool kernel_matches_library(std::uint64_t n) {
    static std::map<std::uint64_t, bool> checked;
    if (const auto it = checked.find(n); it != checked.end()) return it->second;
    const lenqua::Rule rule = lenqua::roots_legendre(n);
    std::vector<double> x(n), w(n);
    kernel(n, x.data(), w.data());
    return checked[n] = std::memcmp(x.data(), rule.first.data(), n * sizeof(double)) == 0 &&
                        std::memcmp(w.data(), rule.second.data(), n * sizeof(double)) == 0;
}

void report(benchmark::State& state, std::uint64_t n) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["n"] = static_cast<double>(n);
}

template <Memory memory>
void BM_NodeKernel(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    if (!kernel_matches_library(n)) {
        state.SkipWithError("the kernel no longer reproduces lenqua::roots_legendre");
        return;
    }
    std::vector<double> x, w;
    if (memory == Memory::kMapped) {
        x.assign(n, 0.0);
        w.assign(n, 0.0);
    }
    for (auto _ : state) {
        switch (memory) {
            case Memory::kMapped:
                kernel(n, x.data(), w.data());
                break;
            case Memory::kFresh4K:
            case Memory::kFreshHuge: {
                FreshPages pages(n, memory == Memory::kFreshHuge);
                kernel(n, pages.x, pages.w);
                benchmark::DoNotOptimize(pages.x);
                benchmark::DoNotOptimize(pages.w);
                break;
            }
            case Memory::kZeroFilledVector: {
                std::vector<double> fx(n), fw(n);
                kernel(n, fx.data(), fw.data());
                benchmark::DoNotOptimize(fx.data());
                benchmark::DoNotOptimize(fw.data());
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    report(state, n);
}

// The library itself, with the OpenMP default number of threads set to range(1).
void BM_RootsLegendre(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        lenqua::Rule rule = lenqua::roots_legendre(n);
        benchmark::DoNotOptimize(rule.first.data());
        benchmark::DoNotOptimize(rule.second.data());
    }
    omp_set_num_threads(saved);
    report(state, n);
    state.counters["threads"] = static_cast<double>(state.range(1));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_NodeKernel<Memory::kMapped>)->Name("kernel/mapped")->Apply(sizes);
BENCHMARK(BM_NodeKernel<Memory::kFreshHuge>)->Name("kernel/fresh_huge_pages")->Apply(sizes);
BENCHMARK(BM_NodeKernel<Memory::kFresh4K>)->Name("kernel/fresh_4k_pages")->Apply(sizes);
BENCHMARK(BM_NodeKernel<Memory::kZeroFilledVector>)->Name("kernel/zero_filled_vector")->Apply(sizes);
BENCHMARK(BM_RootsLegendre)
    ->Name("roots_legendre")
    ->ArgsProduct({{1000000, 10000000}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
