// Time per Gauss-Laguerre rule (set-up and the whole rule on one thread, fastest of several
// runs) for the orders given on the command line, at alpha = -0.9, -0.5, 0.5, 2.5, 10, 30 or at
// the comma-separated ALPHAS of the environment, in microseconds: the measurement behind the
// largest order that takes its zeros from the recurrence (core/laguerre/recurrence.hpp). Built
// against a library with the recurrence (this tree) and one without it (an older commit), it
// gives the two routes side by side.
//   g++ -O2 -std=c++17 -ffp-contract=off -Icore/include benchmarks/laguerre_small.cpp \
//       build/cpp/liblenqua.a -fopenmp -o build/laguerre_small && \
//   OMP_NUM_THREADS=1 build/laguerre_small 1 5 20 100 200 300 400 500 600 800 1000
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <lenqua/lenqua.hpp>

int main(int argc, char** argv) {
    std::vector<double> alphas = {-0.9, -0.5, 0.5, 2.5, 10.0, 30.0};
    if (const char* text = std::getenv("ALPHAS")) {
        alphas.clear();
        char* p = const_cast<char*>(text);
        while (*p != '\0') {
            alphas.push_back(std::strtod(p, &p));
            while (*p == ',') ++p;
        }
    }
    std::printf("    n");
    for (double a : alphas) std::printf(" %9g", a);
    std::printf("\n");
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        std::printf("%5d", n);
        for (double a : alphas) {
            const int runs = n < 50 ? 30 : n < 300 ? 10 : 4;
            double best = 1e300;
            for (int r = 0; r < runs; ++r) {
                const auto t0 = std::chrono::steady_clock::now();
                const lenqua::Laguerre rule(static_cast<std::uint64_t>(n), a);
                const lenqua::Rule whole = rule.rule();
                const auto t1 = std::chrono::steady_clock::now();
                best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
            }
            std::printf(" %9.1f", best * 1e6);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}
