// Prints slots of lenqua::Laguerre(n, alpha) for benchmarks/laguerre_accuracy.py: reads
// "n alpha" and then slot numbers from standard input, writes "slot x w scaled log" per slot with
// every double as a hex float.
#include <cstdint>
#include <cstdio>
#include <iostream>

#include <lenqua/laguerre.hpp>

int main() {
    std::uint64_t n = 0;
    double alpha = 0.0;
    if (!(std::cin >> n >> alpha)) return 2;
    const lenqua::Laguerre rule(n, alpha);
    std::uint64_t s = 0;
    while (std::cin >> s) {
        const lenqua::Node p = rule.node(s);
        const double scaled = rule.node(s, lenqua::WeightForm::scaled).weight;
        const double log_weight = rule.node(s, lenqua::WeightForm::log).weight;
        std::printf("%llu %a %a %a %a\n", static_cast<unsigned long long>(s), p.x, p.weight, scaled,
                    log_weight);
    }
    return 0;
}
