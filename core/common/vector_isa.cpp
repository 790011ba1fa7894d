// Which vector instruction set the loops of the fill run (common/fill.hpp): detected once, when
// the library is loaded.
#include <cstdlib>
#include <cstring>

#include "common/fill.hpp"

namespace lenqua::detail {
namespace {

// The widest path this processor and its operating system can run (the CPU detection of the
// compiler's runtime checks that the system saves the wider registers too).
VectorIsa detected() noexcept {
#if LENQUA_WIDE_VECTORS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx2")) {
        return VectorIsa::avx512;
    }
    if (__builtin_cpu_supports("avx2")) return VectorIsa::avx2;
#endif
    return VectorIsa::baseline;
}

// The detected path, capped by LENQUA_VECTOR_ISA when it names a narrower one.
VectorIsa chosen() noexcept {
    const VectorIsa widest = detected();
    const char* const cap = std::getenv("LENQUA_VECTOR_ISA");
    if (cap == nullptr) return widest;
    VectorIsa named;
    if (std::strcmp(cap, "baseline") == 0) {
        named = VectorIsa::baseline;
    } else if (std::strcmp(cap, "avx2") == 0) {
        named = VectorIsa::avx2;
    } else if (std::strcmp(cap, "avx512") == 0) {
        named = VectorIsa::avx512;
    } else {
        return widest;
    }
    return static_cast<int>(named) < static_cast<int>(widest) ? named : widest;
}

const VectorIsa widest_available = detected();
const VectorIsa active = chosen();

bool fma_chosen() noexcept {
#if LENQUA_WIDE_VECTORS
    __builtin_cpu_init();
    return active != VectorIsa::baseline && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

const bool fused = fma_chosen();

}  // namespace

VectorIsa vector_isa() noexcept { return active; }

bool fused_products() noexcept { return fused; }

bool vector_isa_available(VectorIsa isa) noexcept {
    return static_cast<int>(isa) <= static_cast<int>(widest_available);
}

}  // namespace lenqua::detail
