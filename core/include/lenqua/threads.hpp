// When the loops that make rules start a thread team. Results are the same bits on any number of
// threads; these only decide when a team pays for its start (docs/performance.md, measured by
// `tools/bench team`).
#pragma once

#include <cstdint>

namespace lenqua {

// Fewer nodes than this in one loop run on the calling thread.
inline constexpr std::uint64_t kTeamFrom = 128;

// The same for the angles of the Chebyshev rule of the first kind, which are far cheaper than a
// node x (closed forms, no cosine), so that a team pays off only on longer loops.
inline constexpr std::uint64_t kChebyshevTAnglesTeamFrom = 1024;

// The same for the slots of the Chebyshev rules (and the mirror pairs of T and U, each computed
// once for two slots), which the fill vectorises: a few nanoseconds each.
inline constexpr std::uint64_t kChebyshevTeamFrom = 256;

// The same where those loops run on AVX2 or AVX-512 vectors (chosen at load time), which make
// each slot several times cheaper; the first and second kinds' slots (and mirror pairs, and
// pairs of pairs), cheaper still, from more: the first kind's, the cheapest, from three times as
// many.
inline constexpr std::uint64_t kChebyshevWideTeamFrom = 1024;
inline constexpr std::uint64_t kChebyshevTWideTeamFrom = 3072;
inline constexpr std::uint64_t kChebyshevUWideTeamFrom = 2048;

// The same for the quarters of the first and second kinds' whole rules on AVX-512 (four slots
// each, in a hand-vectorised loop that overlaps its blocks' chains, far faster per slot than the
// compiled loops above): from more again.
inline constexpr std::uint64_t kChebyshevTQuartersTeamFrom = 4096;
inline constexpr std::uint64_t kChebyshevUQuartersTeamFrom = 3072;

// Orders from which the Newton rule (roots_legendre_brute) starts the team: each of its nodes
// costs O(n), so a team pays off from a few dozen nodes on.
inline constexpr int kBruteTeamFrom = 64;

}  // namespace lenqua
