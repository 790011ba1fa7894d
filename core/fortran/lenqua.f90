! Generated from lenqua/lenqua.h by tools/fortran_interface.py; do not edit, regenerate with
!   python3 tools/fortran_interface.py --write
!
! Fortran interface to lenqua: Gauss quadrature nodes and weights written into arrays the caller
! owns, through the C interface (lenqua/lenqua.h), whose header documents every function.
!
!   use lenqua
!   real(c_double) :: x(n), w(n)
!   status = lenqua_legendre_rule(n, x, w)        ! x ascending, w slot for slot
!   if (status /= LENQUA_OK) print *, lenqua_message(status)
!
! Every function returns an integer(c_int) status (LENQUA_OK = 0) and writes nothing when it
! fails. Orders, indices and slot numbers are integer(c_int64_t), so at most 2**63 - 1 here. Each
! array must hold the slots written (n for a rule, stop - start for a piece); arrays are passed
! by address, so a Fortran caller cannot pass a null one.
module lenqua
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int, c_int64_t, c_ptr, &
                                         c_associated, c_f_pointer
  implicit none
  private

  public :: LENQUA_OK, LENQUA_BAD_ARGUMENT, LENQUA_OUT_OF_RANGE, LENQUA_NULL_POINTER, &
            LENQUA_OVERFLOW, LENQUA_NO_MEMORY, LENQUA_INTERNAL_ERROR, LENQUA_WEIGHTS_PLAIN, &
            LENQUA_WEIGHTS_SCALED, LENQUA_WEIGHTS_LOG
  public :: lenqua_message, lenqua_last_error, lenqua_version_string
  public :: lenqua_release_cache
  public :: lenqua_legendre_node, lenqua_legendre_pair, lenqua_legendre_rule, &
            lenqua_legendre_piece, lenqua_legendre_angles
  public :: lenqua_lobatto_node, lenqua_lobatto_pair, lenqua_lobatto_rule, lenqua_lobatto_piece, &
            lenqua_lobatto_angles
  public :: lenqua_radau_node, lenqua_radau_pair, lenqua_radau_rule, lenqua_radau_piece, &
            lenqua_radau_angles
  public :: lenqua_chebyshev_t_node, lenqua_chebyshev_t_pair, lenqua_chebyshev_t_rule, &
            lenqua_chebyshev_t_piece, lenqua_chebyshev_t_angles
  public :: lenqua_chebyshev_u_node, lenqua_chebyshev_u_pair, lenqua_chebyshev_u_rule, &
            lenqua_chebyshev_u_piece, lenqua_chebyshev_u_angles
  public :: lenqua_chebyshev_v_node, lenqua_chebyshev_v_pair, lenqua_chebyshev_v_rule, &
            lenqua_chebyshev_v_piece, lenqua_chebyshev_v_angles
  public :: lenqua_chebyshev_w_node, lenqua_chebyshev_w_pair, lenqua_chebyshev_w_rule, &
            lenqua_chebyshev_w_piece, lenqua_chebyshev_w_angles
  public :: lenqua_jacobi_node, lenqua_jacobi_pair, lenqua_jacobi_rule, lenqua_jacobi_piece, &
            lenqua_jacobi_angles
  public :: lenqua_gegenbauer_node, lenqua_gegenbauer_pair, lenqua_gegenbauer_rule, &
            lenqua_gegenbauer_piece, lenqua_gegenbauer_angles
  public :: lenqua_hermite_node, lenqua_hermite_rule, lenqua_hermite_piece, &
            lenqua_hermite_node_weights, lenqua_hermite_rule_weights, &
            lenqua_hermite_piece_weights, lenqua_hermite_significant
  public :: lenqua_hermite_e_node, lenqua_hermite_e_rule, lenqua_hermite_e_piece, &
            lenqua_hermite_e_node_weights, lenqua_hermite_e_rule_weights, &
            lenqua_hermite_e_piece_weights, lenqua_hermite_e_significant
  public :: lenqua_laguerre_node, lenqua_laguerre_rule, lenqua_laguerre_piece, &
            lenqua_laguerre_node_weights, lenqua_laguerre_rule_weights, &
            lenqua_laguerre_piece_weights, lenqua_laguerre_significant

  ! The statuses and the weight forms, as in lenqua.h.
  integer(c_int), parameter :: LENQUA_OK = 0
  integer(c_int), parameter :: LENQUA_BAD_ARGUMENT = 1
  integer(c_int), parameter :: LENQUA_OUT_OF_RANGE = 2
  integer(c_int), parameter :: LENQUA_NULL_POINTER = 3
  integer(c_int), parameter :: LENQUA_OVERFLOW = 4
  integer(c_int), parameter :: LENQUA_NO_MEMORY = 5
  integer(c_int), parameter :: LENQUA_INTERNAL_ERROR = 6
  integer(c_int), parameter :: LENQUA_WEIGHTS_PLAIN = 0
  integer(c_int), parameter :: LENQUA_WEIGHTS_SCALED = 1
  integer(c_int), parameter :: LENQUA_WEIGHTS_LOG = 2

  interface
    type(c_ptr) function c_strerror(status) bind(c, name="lenqua_strerror")
      import :: c_int, c_ptr
      integer(c_int), value :: status
    end function
    type(c_ptr) function c_last_message() bind(c, name="lenqua_last_message")
      import :: c_ptr
    end function
    type(c_ptr) function c_version() bind(c, name="lenqua_version")
      import :: c_ptr
    end function
    ! Does nothing: the functions keep no rule between calls.
    subroutine lenqua_release_cache() bind(c, name="lenqua_release_cache")
    end subroutine

    ! Gauss-Legendre: weight 1 on [-1, 1], exact for degree 2n - 1, exactly symmetric (x[n-1-i] is
    ! -x[i] and the middle node of an odd order 0.0).
    integer(c_int) function lenqua_legendre_node(n, i, x, weight) &
        bind(c, name="lenqua_legendre_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_legendre_pair(n, k, theta, weight) &
        bind(c, name="lenqua_legendre_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_legendre_rule(n, x, w) &
        bind(c, name="lenqua_legendre_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_legendre_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_legendre_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_legendre_angles(n, start, stop, theta, w) &
        bind(c, name="lenqua_legendre_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: theta(*), w(*)
    end function

    ! Gauss-Lobatto-Legendre: weight 1 on [-1, 1], both ends among the nodes, exact for degree 2n -
    ! 3.
    integer(c_int) function lenqua_lobatto_node(n, i, x, weight) &
        bind(c, name="lenqua_lobatto_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_lobatto_pair(n, k, theta, weight) &
        bind(c, name="lenqua_lobatto_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_lobatto_rule(n, x, w) &
        bind(c, name="lenqua_lobatto_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_lobatto_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_lobatto_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_lobatto_angles(n, start, stop, theta, w) &
        bind(c, name="lenqua_lobatto_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: theta(*), w(*)
    end function

    ! Gauss-Radau-Legendre: weight 1 on [-1, 1], the node x = end fixed, exact for degree 2n - 2.
    integer(c_int) function lenqua_radau_node(n, fixed_end, i, x, weight) &
        bind(c, name="lenqua_radau_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      integer(c_int), value :: fixed_end
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_radau_pair(n, fixed_end, k, theta, weight) &
        bind(c, name="lenqua_radau_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      integer(c_int), value :: fixed_end
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_radau_rule(n, fixed_end, x, w) &
        bind(c, name="lenqua_radau_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      integer(c_int), value :: fixed_end
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_radau_piece(n, fixed_end, start, stop, x, w) &
        bind(c, name="lenqua_radau_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      integer(c_int), value :: fixed_end
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_radau_angles(n, fixed_end, start, stop, theta, w) &
        bind(c, name="lenqua_radau_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      integer(c_int), value :: fixed_end
      real(c_double), intent(out) :: theta(*), w(*)
    end function

    ! Gauss-Chebyshev of the four kinds on [-1, 1], exact for degree 2n - 1 against the weights T:
    ! 1/sqrt(1 - x^2) U: sqrt(1 - x^2) V: sqrt((1 + x)/(1 - x)) W: sqrt((1 - x)/(1 + x)).
    integer(c_int) function lenqua_chebyshev_t_node(n, i, x, weight) &
        bind(c, name="lenqua_chebyshev_t_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_chebyshev_t_pair(n, k, theta, weight) &
        bind(c, name="lenqua_chebyshev_t_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_chebyshev_t_rule(n, x, w) &
        bind(c, name="lenqua_chebyshev_t_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_t_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_chebyshev_t_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_t_angles(n, start, stop, theta, w) &
        bind(c, name="lenqua_chebyshev_t_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: theta(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_u_node(n, i, x, weight) &
        bind(c, name="lenqua_chebyshev_u_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_chebyshev_u_pair(n, k, theta, weight) &
        bind(c, name="lenqua_chebyshev_u_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_chebyshev_u_rule(n, x, w) &
        bind(c, name="lenqua_chebyshev_u_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_u_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_chebyshev_u_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_u_angles(n, start, stop, theta, w) &
        bind(c, name="lenqua_chebyshev_u_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: theta(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_v_node(n, i, x, weight) &
        bind(c, name="lenqua_chebyshev_v_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_chebyshev_v_pair(n, k, theta, weight) &
        bind(c, name="lenqua_chebyshev_v_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_chebyshev_v_rule(n, x, w) &
        bind(c, name="lenqua_chebyshev_v_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_v_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_chebyshev_v_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_v_angles(n, start, stop, theta, w) &
        bind(c, name="lenqua_chebyshev_v_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: theta(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_w_node(n, i, x, weight) &
        bind(c, name="lenqua_chebyshev_w_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_chebyshev_w_pair(n, k, theta, weight) &
        bind(c, name="lenqua_chebyshev_w_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_chebyshev_w_rule(n, x, w) &
        bind(c, name="lenqua_chebyshev_w_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_w_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_chebyshev_w_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_chebyshev_w_angles(n, start, stop, theta, w) &
        bind(c, name="lenqua_chebyshev_w_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: theta(*), w(*)
    end function

    ! Gauss-Jacobi: weight (1 - x)^alpha (1 + x)^beta on [-1, 1], exact for degree 2n - 1.
    integer(c_int) function lenqua_jacobi_node(n, alpha, beta, i, x, weight) &
        bind(c, name="lenqua_jacobi_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), value :: alpha, beta
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_jacobi_pair(n, alpha, beta, k, theta, weight) &
        bind(c, name="lenqua_jacobi_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), value :: alpha, beta
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_jacobi_rule(n, alpha, beta, x, w) &
        bind(c, name="lenqua_jacobi_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), value :: alpha, beta
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_jacobi_piece(n, alpha, beta, start, stop, x, w) &
        bind(c, name="lenqua_jacobi_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), value :: alpha, beta
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_jacobi_angles(n, alpha, beta, start, stop, theta, w) &
        bind(c, name="lenqua_jacobi_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), value :: alpha, beta
      real(c_double), intent(out) :: theta(*), w(*)
    end function

    ! Gauss-Gegenbauer: weight (1 - x^2)^(alpha - 1/2) on [-1, 1], the Jacobi rule with both
    ! exponents alpha - 1/2.
    integer(c_int) function lenqua_gegenbauer_node(n, alpha, i, x, weight) &
        bind(c, name="lenqua_gegenbauer_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_gegenbauer_pair(n, alpha, k, theta, weight) &
        bind(c, name="lenqua_gegenbauer_pair")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, k
      real(c_double), value :: alpha
      real(c_double), intent(out) :: theta, weight
    end function
    integer(c_int) function lenqua_gegenbauer_rule(n, alpha, x, w) &
        bind(c, name="lenqua_gegenbauer_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_gegenbauer_piece(n, alpha, start, stop, x, w) &
        bind(c, name="lenqua_gegenbauer_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_gegenbauer_angles(n, alpha, start, stop, theta, w) &
        bind(c, name="lenqua_gegenbauer_angles")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), value :: alpha
      real(c_double), intent(out) :: theta(*), w(*)
    end function

    ! Gauss-Hermite: weight exp(-x^2) on the real line, total sqrt(pi), exact for degree 2n - 1,
    ! exactly symmetric.
    integer(c_int) function lenqua_hermite_node(n, i, x, weight) &
        bind(c, name="lenqua_hermite_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_hermite_rule(n, x, w) &
        bind(c, name="lenqua_hermite_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_hermite_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_node_weights(n, form, i, x, weight) &
        bind(c, name="lenqua_hermite_node_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      integer(c_int), value :: form
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_hermite_rule_weights(n, form, x, w) &
        bind(c, name="lenqua_hermite_rule_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      integer(c_int), value :: form
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_piece_weights(n, form, start, stop, x, w) &
        bind(c, name="lenqua_hermite_piece_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      integer(c_int), value :: form
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_significant(n, threshold, start, stop) &
        bind(c, name="lenqua_hermite_significant")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), value :: threshold
      integer(c_int64_t), intent(out) :: start, stop
    end function

    ! Gauss-Hermite of the probabilists: weight exp(-x^2/2) on the real line, total sqrt(2 pi);
    ! nodes sqrt(2) times Hermite's.
    integer(c_int) function lenqua_hermite_e_node(n, i, x, weight) &
        bind(c, name="lenqua_hermite_e_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_hermite_e_rule(n, x, w) &
        bind(c, name="lenqua_hermite_e_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_e_piece(n, start, stop, x, w) &
        bind(c, name="lenqua_hermite_e_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_e_node_weights(n, form, i, x, weight) &
        bind(c, name="lenqua_hermite_e_node_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      integer(c_int), value :: form
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_hermite_e_rule_weights(n, form, x, w) &
        bind(c, name="lenqua_hermite_e_rule_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      integer(c_int), value :: form
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_e_piece_weights(n, form, start, stop, x, w) &
        bind(c, name="lenqua_hermite_e_piece_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      integer(c_int), value :: form
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_hermite_e_significant(n, threshold, start, stop) &
        bind(c, name="lenqua_hermite_e_significant")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), value :: threshold
      integer(c_int64_t), intent(out) :: start, stop
    end function

    ! Gauss-Laguerre: weight x^alpha e^-x on [0, inf), total Gamma(alpha + 1), exact for degree 2n -
    ! 1.
    integer(c_int) function lenqua_laguerre_node(n, alpha, i, x, weight) &
        bind(c, name="lenqua_laguerre_node")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_laguerre_rule(n, alpha, x, w) &
        bind(c, name="lenqua_laguerre_rule")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_laguerre_piece(n, alpha, start, stop, x, w) &
        bind(c, name="lenqua_laguerre_piece")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_laguerre_node_weights(n, alpha, form, i, x, weight) &
        bind(c, name="lenqua_laguerre_node_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, i
      integer(c_int), value :: form
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x, weight
    end function
    integer(c_int) function lenqua_laguerre_rule_weights(n, alpha, form, x, w) &
        bind(c, name="lenqua_laguerre_rule_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      integer(c_int), value :: form
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_laguerre_piece_weights(n, alpha, form, start, stop, x, w) &
        bind(c, name="lenqua_laguerre_piece_weights")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n, start, stop
      integer(c_int), value :: form
      real(c_double), value :: alpha
      real(c_double), intent(out) :: x(*), w(*)
    end function
    integer(c_int) function lenqua_laguerre_significant(n, alpha, threshold, start, stop) &
        bind(c, name="lenqua_laguerre_significant")
      import :: c_int, c_int64_t, c_double
      integer(c_int64_t), value :: n
      real(c_double), value :: alpha, threshold
      integer(c_int64_t), intent(out) :: start, stop
    end function
  end interface

contains

  ! A description of a status, as lenqua_strerror gives it.
  function lenqua_message(status) result(text)
    integer(c_int), intent(in) :: status
    character(len=:), allocatable :: text
    text = from_c(c_strerror(status))
  end function

  ! The message of this thread's most recent failed call, with the values involved.
  function lenqua_last_error() result(text)
    character(len=:), allocatable :: text
    text = from_c(c_last_message())
  end function

  function lenqua_version_string() result(text)
    character(len=:), allocatable :: text
    text = from_c(c_version())
  end function

  ! A copy of a NUL-terminated C string.
  function from_c(pointer) result(text)
    type(c_ptr), intent(in) :: pointer
    character(len=:), allocatable :: text
    character(kind=c_char), pointer :: chars(:)
    integer :: length
    if (.not. c_associated(pointer)) then
      text = ''
      return
    end if
    ! The strings are short; 4096 bounds the search for the terminator.
    call c_f_pointer(pointer, chars, [4096])
    length = 0
    do while (length < size(chars))
      if (chars(length + 1) == achar(0)) exit
      length = length + 1
    end do
    allocate(character(len=length) :: text)
    text = transfer(chars(1:length), text)
  end function

end module lenqua
