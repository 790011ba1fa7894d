// Time of whole Gauss-Laguerre rules at n = 10^6 against roots_legendre(10^6), of the per-rule
// set-up and the whole rule at n = 10^4, of single nodes at huge orders, and of the significant
// range at n = 10^8: the fastest of several runs each.
//   g++ -O2 -std=c++17 -ffp-contract=off -Icore/include benchmarks/laguerre_speed.cpp \
//       build/cpp/liblenqua.a -fopenmp -o build/laguerre_speed && build/laguerre_speed
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <lenqua/lenqua.hpp>

// Calls f the given number of times and returns the shortest wall time in seconds, since other
// work on the machine can only lengthen a run. With runs at zero or below, f is not called and
// 1e300 comes back.
template <class F>
double fastest(int runs, F f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

int main() {
    const std::uint64_t n = 1000000;
    // Every timed result is added to this volatile, so the compiler cannot drop the work as
    // unused.
    volatile double sink = 0.0;
    // The temporary rule dies at the end of the statement, so freeing its arrays is timed too.
    const double legendre = fastest(7, [&] { sink = sink + lenqua::roots_legendre(n).first[1]; });
    std::printf("roots_legendre(10^6)                 %8.1f ms\n", legendre * 1e3);
    for (double alpha : {0.0, 0.5}) {
        for (lenqua::WeightForm form : {lenqua::WeightForm::plain, lenqua::WeightForm::scaled,
                                        lenqua::WeightForm::log}) {
            // The rule object is built anew in each run, so its set-up counts in t.
            const double t = fastest(7, [&] {
                sink = sink + lenqua::Laguerre(n, alpha).rule(form).first[1];
            });
            std::printf("Laguerre(10^6, %.1f).rule(form %d)     %8.1f ms  (%.2f x)\n", alpha,
                        static_cast<int>(form), t * 1e3, t / legendre);
        }
    }
    const std::uint64_t small = 10000;
    const double legendre_small =
        fastest(51, [&] { sink = sink + lenqua::roots_legendre(small).first[1]; });
    // Asks for no node, which leaves the constructor and mass() as the timed work.
    const double setup = fastest(51, [&] { sink = sink + lenqua::Laguerre(small, 0.5).mass(); });
    const double whole = fastest(51, [&] {
        sink = sink + lenqua::Laguerre(small, 0.5).rule().first[1];
    });
    std::printf("roots_legendre(10^4)                 %8.3f ms\n", legendre_small * 1e3);
    std::printf("Laguerre(10^4, 0.5) set-up            %8.3f ms\n", setup * 1e3);
    std::printf("Laguerre(10^4, 0.5).rule() with it    %8.3f ms  (%.2f x)\n", whole * 1e3,
                whole / legendre_small);
    // Built outside the timed lambda, so only the node calls are measured.
    const lenqua::Laguerre huge(std::uint64_t{1} << 62, 0.5);
    const double node = fastest(5, [&] {
        // The last slot is 99999 * 4e13, about 4.0e18, which stays below n = 2^62, about 4.6e18,
        // and fits in 64 bits.
        for (std::uint64_t s = 0; s < 100000; ++s) sink = sink + huge.node(s * 40000000000000ULL).x;
    });
    // Seconds for 10^5 nodes become nanoseconds per node by 1e9 / 1e5 = 1e4: 0.01 s gives 100 ns.
    std::printf("one node of n = 2^62                   %8.1f ns\n", node * 1e4);
    // Includes constructing the rule, but no nodes are stored.
    const double significant = fastest(5, [&] {
        sink = sink + static_cast<double>(lenqua::Laguerre(100000000, 0.0).significant().second);
    });
    std::printf("Laguerre(10^8).significant()          %8.3f ms\n", significant * 1e3);
    return 0;
}
