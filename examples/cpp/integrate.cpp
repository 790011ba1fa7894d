// The integral of exp(x) over [-1, 1] (exactly e - 1/e) with the 2000-point Gauss-Legendre rule.
#include <lenqua/lenqua.hpp>

#include <cmath>
#include <cstdio>

int main() {
    const auto [x, w] = lenqua::Legendre(2000).rule();  // nodes ascending, their weights
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += w[i] * std::exp(x[i]);
    std::printf("%.17g\n", sum);
}
