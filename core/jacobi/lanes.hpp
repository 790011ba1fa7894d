// Zeros of one Jacobi recurrence many at once on wide vectors (lanes.cpp). Internal to the core.
#pragma once

#include <cstdint>

#include "common/fill.hpp"
#include "jacobi/recurrence.hpp"

namespace lenqua::jacobi {

// Zeros in flight at once on each wider path: two vectors' worth, so that two chains of the
// recurrence interleave and the loop runs at the processor's throughput.
constexpr int kLanesAvx2 = 8;
constexpr int kLanesAvx512 = 16;

// Zeros ks[0 ... count - 1] of r as seen from its end, on the vector path isa, each bit for bit
// recurrence_node(r, phase, ks[i]).
void recurrence_block(detail::VectorIsa isa, const Recurrence& r, const Phase& phase,
                      const std::uint64_t* ks, int count, NodeFromEnd* out);

}  // namespace lenqua::jacobi
