// Prints slots of a Gauss-Hermite rule in every weight form, for benchmarks/hermite_accuracy.py:
//     hermite_dump KIND N START STOP [STRIDE]     KIND h (exp(-x^2)) or e (exp(-x^2/2))
// one line per slot: i x plain scaled log, each a hex float.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lenqua/hermite.hpp>

namespace {
template <class R>
void dump(const R& r, unsigned long long start, unsigned long long stop, unsigned long long step) {
    for (unsigned long long i = start; i < stop; i += step) {
        const lenqua::Node p = r.node(i, lenqua::WeightForm::plain);
        std::printf("%llu %a %a %a %a\n", i, p.x, p.weight,
                    r.node(i, lenqua::WeightForm::scaled).weight,
                    r.node(i, lenqua::WeightForm::log).weight);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const unsigned long long n = std::strtoull(argv[2], nullptr, 10);
    const unsigned long long start = std::strtoull(argv[3], nullptr, 10);
    const unsigned long long stop = std::strtoull(argv[4], nullptr, 10);
    const unsigned long long step = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;
    if (std::strcmp(argv[1], "e") == 0) {
        dump(lenqua::HermiteE(n), start, stop, step);
    } else {
        dump(lenqua::Hermite(n), start, stop, step);
    }
    return 0;
}
