// Whole Gauss-Hermite rules against whole Gauss-Legendre rules of the same order, a rule's
// construction with one node, and the significant range of order 10^8; best of 5 each:
//     c++ -std=c++17 -O2 -ffp-contract=off -fopenmp -I core/include benchmarks/hermite_speed.cpp \
//         build/cpp/liblenqua.a -o build/hermite_speed && build/hermite_speed 1000000
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <lenqua/hermite.hpp>
#include <lenqua/legendre.hpp>

namespace {
template <class F>
double best(F f) {
    double b = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double>(t1 - t0).count();
        if (d < b) b = d;
    }
    return b;
}
}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const double legendre = best([&] { const auto r = lenqua::Legendre(n).rule(); });
    const double plain = best([&] { const auto r = lenqua::Hermite(n).rule(); });
    const double scaled = best([&] { const auto r = lenqua::Hermite(n).rule(lenqua::WeightForm::scaled); });
    const double one = best([&] {
        const lenqua::Hermite r(n);
        volatile double x = r.node(n / 3).x;
        (void)x;
    });
    std::pair<std::uint64_t, std::uint64_t> range;
    const double significant = best([&] {
        const lenqua::Hermite r(100000000);
        range = r.significant();
        const auto piece = r.piece(range.first, range.second);
    });
    std::printf("n = %llu: Legendre rule %.4f s, Hermite rule %.4f s (plain, %.2fx), %.4f s (scaled); "
                "Hermite(n) and one node %.2e s; n = 10^8: %llu significant nodes found and made in "
                "%.4f s\n",
                static_cast<unsigned long long>(n), legendre, plain, plain / legendre, scaled, one,
                static_cast<unsigned long long>(range.second - range.first), significant);
}
