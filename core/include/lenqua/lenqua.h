/* lenqua's C interface: nodes and weights of Gauss quadrature rules, written into buffers that
 * the caller owns. C99, and usable from C++ (every function is extern "C" and noexcept there).
 *
 * Every rule has the same three functions in the node form, lenqua_<rule>_node, _rule and
 * _piece, with the rule's parameters first (n, the number of nodes, then alpha, beta, end, ...)
 * and the buffers last:
 *
 *   _node(params, i, x, weight)               slot i = 0 ... n-1 of the whole rule: writes *x
 *                                             and *weight, bit for bit x[i] and w[i] of _rule.
 *   _rule(params, x, w)                       the whole rule: writes x[0 ... n-1] (nodes
 *                                             ascending) and w[0 ... n-1] (their weights).
 *   _piece(params, start, stop, x, w)         slots start ... stop-1 of the whole rule: writes
 *                                             x[0 ... stop-start-1] and w[0 ... stop-start-1], bit
 *                                             for bit the matching slots of _rule.
 *
 * The rules on [-1, 1] (Legendre to Gegenbauer below) also have the angle form, x = cos(theta):
 *
 *   _pair(params, k, theta, weight)          node k = 1 ... n by ascending angle theta in [0, pi]
 *                                             (x descending): writes *theta, *weight.
 *   _angles(params, start, stop, theta, w)    nodes k = start+1 ... stop as angles, ascending:
 *                                             writes theta[0 ... stop-start-1] and w[...], bit for
 *                                             bit what _pair gives for each k.
 *
 * The rules on unbounded intervals (Hermite, HermiteE, Laguerre) have no angles. Most of their
 * weights lie below the smallest double once n is a few hundred (_node, _rule and _piece then
 * give them subnormal or 0.0, never negative), so they also give each weight in a form that
 * never underflows, chosen by `form`, one of LENQUA_WEIGHTS_PLAIN (w itself), _SCALED (w divided
 * by the weight function's exponential factor at the node: w e^(x^2), w e^(x^2/2), w e^x;
 * +inf where that exceeds the largest double, which happens for Laguerre rules with a large
 * alpha) or _LOG (log w, finite for every node), and the range of slots whose weights matter:
 *
 *   _node_weights(params, form, i, x, weight)
 *   _rule_weights(params, form, x, w)
 *   _piece_weights(params, form, start, stop, x, w)
 *                                             as _node, _rule and _piece, the weights in the
 *                                             form asked for (PLAIN: bit for bit _node ...).
 *   _significant(params, threshold, start, stop)
 *                                             writes *start and *stop, the slots [*start,
 *                                             *stop) whose plain weights exceed threshold (>= 0;
 *                                             DBL_MIN keeps every weight that is a normal
 *                                             double): one range around the largest weights,
 *                                             empty when there is none; O(log n) nodes' work.
 *
 * The values are bit for bit those of the C++ classes (lenqua/lenqua.hpp) and of the Python
 * package. Preconditions, each checked, in this order (a failed check returns its status and
 * writes nothing):
 *   - the parameters lie in the family's domain (stated with each family);
 *     form is one of LENQUA_WEIGHTS_*; threshold is a number >= 0          LENQUA_BAD_ARGUMENT
 *   - 0 <= i < n; 1 <= k <= n; 0 <= start <= stop <= n                       LENQUA_OUT_OF_RANGE
 *   - at most LENQUA_MAX_SLOTS slots per call                                LENQUA_OVERFLOW
 *   - buffers not NULL when there is something to write (n = 0, or
 *     start = stop, writes nothing and accepts NULL)                         LENQUA_NULL_POINTER
 * Not checkable, so the caller's: each buffer holds the slots written, and x and w do not
 * overlap.
 *
 * Every function returns LENQUA_OK (0) or one of the statuses below; none aborts, prints, or
 * lets a C++ exception through. Thread safety: every function may be called from any number of
 * threads at once (nothing is shared between threads: the message of lenqua_last_message
 * belongs to the calling thread). Each call sets up its rule: for the Jacobi and Gegenbauer
 * rules that costs far more than a node, so take many nodes per call (a piece) rather than one
 * call per node. Whole rules and pieces
 * large enough to pay for it are computed in one OpenMP parallel loop with the runtime's default
 * number of threads (set it with OMP_NUM_THREADS); the results never depend on the number of
 * threads.
 */
#ifndef LENQUA_LENQUA_H
#define LENQUA_LENQUA_H

#include <stdint.h>

#ifdef __cplusplus
#define LENQUA_NOEXCEPT noexcept
extern "C" {
#else
#define LENQUA_NOEXCEPT
#endif

/* Statuses. */
enum {
    LENQUA_OK = 0,
    LENQUA_BAD_ARGUMENT = 1,   /* a rule parameter outside the family's domain */
    LENQUA_OUT_OF_RANGE = 2,   /* i outside 0 ... n-1, k outside 1 ... n, or not
                                  0 <= start <= stop <= n */
    LENQUA_NULL_POINTER = 3,   /* a NULL buffer where there are values to write */
    LENQUA_OVERFLOW = 4,       /* more than LENQUA_MAX_SLOTS slots in one call, or a rule
                                  whose weights exceed the largest double */
    LENQUA_NO_MEMORY = 5,      /* working memory could not be allocated */
    LENQUA_INTERNAL_ERROR = 6  /* anything else: a defect in lenqua, please report it */
};

/* The forms of the weights of the rules on unbounded intervals (the `form` argument). */
enum {
    LENQUA_WEIGHTS_PLAIN = 0,  /* the weight w */
    LENQUA_WEIGHTS_SCALED = 1, /* w e^(x^2) (Hermite), w e^(x^2/2) (HermiteE), w e^x (Laguerre) */
    LENQUA_WEIGHTS_LOG = 2     /* log w */
};

/* Most slots one call writes: 2^60 - 1, more than any buffer can hold. */
#define LENQUA_MAX_SLOTS UINT64_C(1152921504606846975)

/* A static, NUL-terminated English description of a status ("unknown status" for values that
 * are not statuses). Never NULL. Thread-safe. */
const char *lenqua_strerror(int status) LENQUA_NOEXCEPT;

/* The message of the most recent call on this thread that failed, with the values involved,
 * e.g. "k must satisfy 1 <= k <= n (got n=5, k=6)"; "" if none has failed. Valid until the
 * thread's next call into lenqua. Never NULL. Thread-safe (one message per thread). */
const char *lenqua_last_message(void) LENQUA_NOEXCEPT;

/* The library's version, "MAJOR.MINOR.PATCH". Static; never NULL. Thread-safe. */
const char *lenqua_version(void) LENQUA_NOEXCEPT;

/* Does nothing: the functions keep no rule between calls. Kept so that programs that call it
 * still build and link. Thread-safe. */
void lenqua_release_cache(void) LENQUA_NOEXCEPT;

/* Gauss-Legendre: weight 1 on [-1, 1], exact for degree 2n - 1, exactly symmetric (x[n-1-i] is
 * -x[i] and the middle node of an odd order 0.0). Any n >= 0 (orders up to 2^64 - 1; pieces of
 * them). */
int lenqua_legendre_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_legendre_pair(uint64_t n, uint64_t k, double *theta, double *weight) LENQUA_NOEXCEPT;
int lenqua_legendre_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_legendre_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                          double *w) LENQUA_NOEXCEPT;
int lenqua_legendre_angles(uint64_t n, uint64_t start, uint64_t stop, double *theta,
                           double *w) LENQUA_NOEXCEPT;

/* Gauss-Lobatto-Legendre: weight 1 on [-1, 1], both ends among the nodes, exact for degree
 * 2n - 3. n >= 2. */
int lenqua_lobatto_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_lobatto_pair(uint64_t n, uint64_t k, double *theta, double *weight) LENQUA_NOEXCEPT;
int lenqua_lobatto_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_lobatto_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                         double *w) LENQUA_NOEXCEPT;
int lenqua_lobatto_angles(uint64_t n, uint64_t start, uint64_t stop, double *theta,
                          double *w) LENQUA_NOEXCEPT;

/* Gauss-Radau-Legendre: weight 1 on [-1, 1], the node x = end fixed, exact for degree 2n - 2.
 * n >= 1; end is -1 or +1 (the rule for +1 is the mirror image of the rule for -1). */
int lenqua_radau_node(uint64_t n, int end, uint64_t i, double *x,
                      double *weight) LENQUA_NOEXCEPT;
int lenqua_radau_pair(uint64_t n, int end, uint64_t k, double *theta,
                      double *weight) LENQUA_NOEXCEPT;
int lenqua_radau_rule(uint64_t n, int end, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_radau_piece(uint64_t n, int end, uint64_t start, uint64_t stop, double *x,
                       double *w) LENQUA_NOEXCEPT;
int lenqua_radau_angles(uint64_t n, int end, uint64_t start, uint64_t stop, double *theta,
                        double *w) LENQUA_NOEXCEPT;

/* Gauss-Chebyshev of the four kinds on [-1, 1], exact for degree 2n - 1 against the weights
 *   T: 1/sqrt(1 - x^2)   U: sqrt(1 - x^2)   V: sqrt((1 + x)/(1 - x))   W: sqrt((1 - x)/(1 + x)).
 * Any n >= 0. */
int lenqua_chebyshev_t_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_t_pair(uint64_t n, uint64_t k, double *theta,
                            double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_t_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_t_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                             double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_t_angles(uint64_t n, uint64_t start, uint64_t stop, double *theta,
                              double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_u_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_u_pair(uint64_t n, uint64_t k, double *theta,
                            double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_u_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_u_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                             double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_u_angles(uint64_t n, uint64_t start, uint64_t stop, double *theta,
                              double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_v_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_v_pair(uint64_t n, uint64_t k, double *theta,
                            double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_v_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_v_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                             double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_v_angles(uint64_t n, uint64_t start, uint64_t stop, double *theta,
                              double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_w_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_w_pair(uint64_t n, uint64_t k, double *theta,
                            double *weight) LENQUA_NOEXCEPT;
int lenqua_chebyshev_w_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_w_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                             double *w) LENQUA_NOEXCEPT;
int lenqua_chebyshev_w_angles(uint64_t n, uint64_t start, uint64_t stop, double *theta,
                              double *w) LENQUA_NOEXCEPT;

/* Gauss-Jacobi: weight (1 - x)^alpha (1 + x)^beta on [-1, 1], exact for degree 2n - 1. Any
 * n >= 0; alpha and beta finite and > -1 (above 30 only up to n = 400; at most 1e15, and not so large
 * that the weights' sum overflows: LENQUA_OVERFLOW). Setting up a rule (the zeros nearest each end, or all of
 * them for small orders) costs far more than a node, and each call sets up its own. */
int lenqua_jacobi_node(uint64_t n, double alpha, double beta, uint64_t i, double *x,
                       double *weight) LENQUA_NOEXCEPT;
int lenqua_jacobi_pair(uint64_t n, double alpha, double beta, uint64_t k, double *theta,
                       double *weight) LENQUA_NOEXCEPT;
int lenqua_jacobi_rule(uint64_t n, double alpha, double beta, double *x,
                       double *w) LENQUA_NOEXCEPT;
int lenqua_jacobi_piece(uint64_t n, double alpha, double beta, uint64_t start, uint64_t stop,
                        double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_jacobi_angles(uint64_t n, double alpha, double beta, uint64_t start, uint64_t stop,
                         double *theta, double *w) LENQUA_NOEXCEPT;

/* Gauss-Gegenbauer: weight (1 - x^2)^(alpha - 1/2) on [-1, 1], the Jacobi rule with both
 * exponents alpha - 1/2. Any n >= 0; alpha finite and > -1/2; otherwise as Jacobi. */
int lenqua_gegenbauer_node(uint64_t n, double alpha, uint64_t i, double *x,
                           double *weight) LENQUA_NOEXCEPT;
int lenqua_gegenbauer_pair(uint64_t n, double alpha, uint64_t k, double *theta,
                           double *weight) LENQUA_NOEXCEPT;
int lenqua_gegenbauer_rule(uint64_t n, double alpha, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_gegenbauer_piece(uint64_t n, double alpha, uint64_t start, uint64_t stop, double *x,
                            double *w) LENQUA_NOEXCEPT;
int lenqua_gegenbauer_angles(uint64_t n, double alpha, uint64_t start, uint64_t stop,
                             double *theta, double *w) LENQUA_NOEXCEPT;

/* Gauss-Hermite: weight exp(-x^2) on the real line, total sqrt(pi), exact for degree 2n - 1,
 * exactly symmetric. Any n >= 0. */
int lenqua_hermite_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_hermite_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                         double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_node_weights(uint64_t n, int form, uint64_t i, double *x,
                                double *weight) LENQUA_NOEXCEPT;
int lenqua_hermite_rule_weights(uint64_t n, int form, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_piece_weights(uint64_t n, int form, uint64_t start, uint64_t stop, double *x,
                                 double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_significant(uint64_t n, double threshold, uint64_t *start,
                               uint64_t *stop) LENQUA_NOEXCEPT;

/* Gauss-Hermite of the probabilists: weight exp(-x^2/2) on the real line, total sqrt(2 pi);
 * nodes sqrt(2) times Hermite's. Any n >= 0. */
int lenqua_hermite_e_node(uint64_t n, uint64_t i, double *x, double *weight) LENQUA_NOEXCEPT;
int lenqua_hermite_e_rule(uint64_t n, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_e_piece(uint64_t n, uint64_t start, uint64_t stop, double *x,
                           double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_e_node_weights(uint64_t n, int form, uint64_t i, double *x,
                                  double *weight) LENQUA_NOEXCEPT;
int lenqua_hermite_e_rule_weights(uint64_t n, int form, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_e_piece_weights(uint64_t n, int form, uint64_t start, uint64_t stop,
                                   double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_hermite_e_significant(uint64_t n, double threshold, uint64_t *start,
                                 uint64_t *stop) LENQUA_NOEXCEPT;

/* Gauss-Laguerre: weight x^alpha e^-x on [0, inf), total Gamma(alpha + 1), exact for degree
 * 2n - 1. Any n >= 0; alpha finite and > -1 (LENQUA_OVERFLOW when Gamma(alpha + 1) exceeds the
 * largest double). Setting up a rule (the zeros nearest each end) costs far more than a node,
 * and each call sets up its own. */
int lenqua_laguerre_node(uint64_t n, double alpha, uint64_t i, double *x,
                         double *weight) LENQUA_NOEXCEPT;
int lenqua_laguerre_rule(uint64_t n, double alpha, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_laguerre_piece(uint64_t n, double alpha, uint64_t start, uint64_t stop, double *x,
                          double *w) LENQUA_NOEXCEPT;
int lenqua_laguerre_node_weights(uint64_t n, double alpha, int form, uint64_t i, double *x,
                                 double *weight) LENQUA_NOEXCEPT;
int lenqua_laguerre_rule_weights(uint64_t n, double alpha, int form, double *x,
                                 double *w) LENQUA_NOEXCEPT;
int lenqua_laguerre_piece_weights(uint64_t n, double alpha, int form, uint64_t start,
                                  uint64_t stop, double *x, double *w) LENQUA_NOEXCEPT;
int lenqua_laguerre_significant(uint64_t n, double alpha, double threshold, uint64_t *start,
                                uint64_t *stop) LENQUA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* LENQUA_LENQUA_H */
