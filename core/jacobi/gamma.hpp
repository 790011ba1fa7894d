// Logarithms of products and ratios of gamma functions in double-double, for the normalising
// constants of the Jacobi rules. Internal to the core.
//
// A ratio such as Gamma(n + a) / Gamma(n + b) is of modest size while each log-gamma is about
// n log n: summing log-gamma values in double would lose log10(n log n) digits. Here each term is
// a double-double with about 1e-31 relative error, so the sum is good to about 1e-31 n log n
// absolute (1e-19 at n = 2^40); above 2^40 the balanced sum is taken from the asymptotic
// expansion of log Gamma(z + p) in 1/z, where the z log z terms cancel analytically.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "jacobi/dd.hpp"

namespace lenqua::jacobi {

struct GammaTerm {
    double sign;    // +1 or -1
    DD offset;      // p in Gamma(n + p), p > -n
};

// Bernoulli polynomial B_m(p), m = 2 ... 7, in double.
inline double bernoulli_poly(int m, double p) {
    // B_j for j = 0 ... 7.
    constexpr double b[] = {1.0, -0.5, 1.0 / 6.0, 0.0, -1.0 / 30.0, 0.0, 1.0 / 42.0, 0.0};
    double binom = 1.0;
    double sum = 0.0;
    for (int j = 0; j <= m; ++j) {
        sum += binom * b[j] * std::pow(p, m - j);
        binom = binom * static_cast<double>(m - j) / static_cast<double>(j + 1);
    }
    return sum;
}

// log Gamma(n + p) of one n, kept by p: the balances of a rule share several terms, and a term
// evaluated again would give the same bits.
class LogGammaMemo {
public:
    DD operator()(DD z, DD p) {
        for (int i = 0; i < count_; ++i) {
            if (offset_[i].hi == p.hi && offset_[i].lo == p.lo) return value_[i];
        }
        const DD g = lgamma(z + p);
        if (count_ < kSize) {
            offset_[count_] = p;
            value_[count_] = g;
            ++count_;
        }
        return g;
    }

    // Keeps value as log Gamma(n + p), computed elsewhere with the same bits as lgamma(z + p).
    void add(DD p, DD value) {
        if (count_ < kSize) {
            offset_[count_] = p;
            value_[count_] = value;
            ++count_;
        }
    }

private:
    static constexpr int kSize = 8;
    DD offset_[kSize];
    DD value_[kSize];
    int count_ = 0;
};

// sum_i sign_i log Gamma(n + p_i) for terms whose signs add up to zero; memo holds the
// log Gamma(n + p) already computed for this n.
template <std::size_t N>
DD log_gamma_balance(std::uint64_t n, const GammaTerm (&terms)[N], LogGammaMemo& memo) {
    const DD z = dd_from_u64(n);
    double largest = 0.0;
    for (const GammaTerm& t : terms) largest = std::fmax(largest, std::fabs(t.offset.hi));
    if (n < (std::uint64_t{1} << 40) || largest > std::ldexp(z.hi, -24)) {
        DD sum{0.0, 0.0};
        for (const GammaTerm& t : terms) {
            const DD g = memo(z, t.offset);
            sum = t.sign > 0.0 ? sum + g : sum - g;
        }
        return sum;
    }
    // (z + p - 1/2) log z - z + log(2 pi)/2 + sum_k (-1)^(k+1) B_(k+1)(p) / (k (k+1) z^k).
    DD linear{0.0, 0.0};
    for (const GammaTerm& t : terms) linear = t.sign > 0.0 ? linear + t.offset : linear - t.offset;
    DD sum = linear * log(z);
    const double inv = 1.0 / z.hi;
    double power = inv;
    for (int k = 1; k <= 6; ++k) {
        double c = 0.0;
        for (const GammaTerm& t : terms) c += t.sign * bernoulli_poly(k + 1, t.offset.hi);
        const double term = ((k % 2 == 1) ? c : -c) / static_cast<double>(k * (k + 1)) * power;
        sum = sum + term;
        power *= inv;
    }
    return sum;
}

}  // namespace lenqua::jacobi
