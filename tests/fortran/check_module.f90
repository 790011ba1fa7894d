! Calls every function of the Fortran module and prints what it wrote, one call per block: the
! Python expression that computes the same values with lenqua._rules, then the values with 17
! significant digits (tools/consumers compares them with Python's bit for bit). Calls that must
! fail stop the program unless they give the right status.
program check_module
  use, intrinsic :: iso_c_binding, only: c_double, c_int, c_int64_t
  use lenqua
  implicit none
  integer(c_int64_t), parameter :: n = 150, start = 3, stop = 9, k = 7
  integer(c_int64_t), parameter :: huge_n = 100000000
  real(c_double) :: a(n), b(n), theta, weight
  integer(c_int64_t) :: first, last

  call show('Legendre(150).piece(0, 150)', lenqua_legendre_rule(n, a, b), n)
  call show('Legendre(150).piece(3, 9)', lenqua_legendre_piece(n, start, stop, a, b), stop - start)
  call show('Legendre(150).angles(3, 9)', lenqua_legendre_angles(n, start, stop, a, b), &
            stop - start)
  call show_pair('Legendre(150).pair(7)', lenqua_legendre_pair(n, k, theta, weight))
  call show_pair('Legendre(150).node(7)', lenqua_legendre_node(n, k, theta, weight))

  call show('Lobatto(150).piece(0, 150)', lenqua_lobatto_rule(n, a, b), n)
  call show('Lobatto(150).piece(3, 9)', lenqua_lobatto_piece(n, start, stop, a, b), stop - start)
  call show('Lobatto(150).angles(3, 9)', lenqua_lobatto_angles(n, start, stop, a, b), stop - start)
  call show_pair('Lobatto(150).pair(7)', lenqua_lobatto_pair(n, k, theta, weight))
  call show_pair('Lobatto(150).node(7)', lenqua_lobatto_node(n, k, theta, weight))

  call show('Radau(150, 1).piece(0, 150)', lenqua_radau_rule(n, 1_c_int, a, b), n)
  call show('Radau(150, 1).piece(3, 9)', lenqua_radau_piece(n, 1_c_int, start, stop, a, b), &
            stop - start)
  call show('Radau(150, -1).angles(3, 9)', lenqua_radau_angles(n, -1_c_int, start, stop, a, b), &
            stop - start)
  call show_pair('Radau(150, 1).pair(7)', lenqua_radau_pair(n, 1_c_int, k, theta, weight))
  call show_pair('Radau(150, 1).node(7)', lenqua_radau_node(n, 1_c_int, k, theta, weight))

  call show('ChebyshevT(150).piece(0, 150)', lenqua_chebyshev_t_rule(n, a, b), n)
  call show('ChebyshevT(150).piece(3, 9)', lenqua_chebyshev_t_piece(n, start, stop, a, b), &
            stop - start)
  call show('ChebyshevT(150).angles(3, 9)', lenqua_chebyshev_t_angles(n, start, stop, a, b), &
            stop - start)
  call show_pair('ChebyshevT(150).pair(7)', lenqua_chebyshev_t_pair(n, k, theta, weight))
  call show_pair('ChebyshevT(150).node(7)', lenqua_chebyshev_t_node(n, k, theta, weight))

  call show('ChebyshevU(150).piece(0, 150)', lenqua_chebyshev_u_rule(n, a, b), n)
  call show('ChebyshevU(150).piece(3, 9)', lenqua_chebyshev_u_piece(n, start, stop, a, b), &
            stop - start)
  call show('ChebyshevU(150).angles(3, 9)', lenqua_chebyshev_u_angles(n, start, stop, a, b), &
            stop - start)
  call show_pair('ChebyshevU(150).pair(7)', lenqua_chebyshev_u_pair(n, k, theta, weight))
  call show_pair('ChebyshevU(150).node(7)', lenqua_chebyshev_u_node(n, k, theta, weight))

  call show('ChebyshevV(150).piece(0, 150)', lenqua_chebyshev_v_rule(n, a, b), n)
  call show('ChebyshevV(150).piece(3, 9)', lenqua_chebyshev_v_piece(n, start, stop, a, b), &
            stop - start)
  call show('ChebyshevV(150).angles(3, 9)', lenqua_chebyshev_v_angles(n, start, stop, a, b), &
            stop - start)
  call show_pair('ChebyshevV(150).pair(7)', lenqua_chebyshev_v_pair(n, k, theta, weight))
  call show_pair('ChebyshevV(150).node(7)', lenqua_chebyshev_v_node(n, k, theta, weight))

  call show('ChebyshevW(150).piece(0, 150)', lenqua_chebyshev_w_rule(n, a, b), n)
  call show('ChebyshevW(150).piece(3, 9)', lenqua_chebyshev_w_piece(n, start, stop, a, b), &
            stop - start)
  call show('ChebyshevW(150).angles(3, 9)', lenqua_chebyshev_w_angles(n, start, stop, a, b), &
            stop - start)
  call show_pair('ChebyshevW(150).pair(7)', lenqua_chebyshev_w_pair(n, k, theta, weight))
  call show_pair('ChebyshevW(150).node(7)', lenqua_chebyshev_w_node(n, k, theta, weight))

  call show('Jacobi(150, 0.5, -0.25).piece(0, 150)', &
            lenqua_jacobi_rule(n, 0.5_c_double, -0.25_c_double, a, b), n)
  call show('Jacobi(150, 0.5, -0.25).piece(3, 9)', &
            lenqua_jacobi_piece(n, 0.5_c_double, -0.25_c_double, start, stop, a, b), stop - start)
  call show('Jacobi(150, 0.5, -0.25).angles(3, 9)', &
            lenqua_jacobi_angles(n, 0.5_c_double, -0.25_c_double, start, stop, a, b), stop - start)
  call show_pair('Jacobi(150, 0.5, -0.25).pair(7)', &
                 lenqua_jacobi_pair(n, 0.5_c_double, -0.25_c_double, k, theta, weight))
  call show_pair('Jacobi(150, 0.5, -0.25).node(7)', &
                 lenqua_jacobi_node(n, 0.5_c_double, -0.25_c_double, k, theta, weight))

  call show('Gegenbauer(150, 0.75).piece(0, 150)', &
            lenqua_gegenbauer_rule(n, 0.75_c_double, a, b), n)
  call show('Gegenbauer(150, 0.75).piece(3, 9)', &
            lenqua_gegenbauer_piece(n, 0.75_c_double, start, stop, a, b), stop - start)
  call show('Gegenbauer(150, 0.75).angles(3, 9)', &
            lenqua_gegenbauer_angles(n, 0.75_c_double, start, stop, a, b), stop - start)
  call show_pair('Gegenbauer(150, 0.75).pair(7)', &
                 lenqua_gegenbauer_pair(n, 0.75_c_double, k, theta, weight))
  call show_pair('Gegenbauer(150, 0.75).node(7)', &
                 lenqua_gegenbauer_node(n, 0.75_c_double, k, theta, weight))

  call show('Hermite(150).piece(0, 150)', lenqua_hermite_rule(n, a, b), n)
  call show('Hermite(150).piece(3, 9)', lenqua_hermite_piece(n, start, stop, a, b), stop - start)
  call show_pair('Hermite(150).node(7)', lenqua_hermite_node(n, k, theta, weight))
  call show('Hermite(150).piece(0, 150, "scaled")', &
            lenqua_hermite_rule_weights(n, LENQUA_WEIGHTS_SCALED, a, b), n)
  call show('Hermite(150).piece(3, 9, "log")', &
            lenqua_hermite_piece_weights(n, LENQUA_WEIGHTS_LOG, start, stop, a, b), stop - start)
  call show_pair('Hermite(150).node(7, "plain")', &
                 lenqua_hermite_node_weights(n, LENQUA_WEIGHTS_PLAIN, k, theta, weight))
  call show_range('Hermite(100000000).significant(1e-300)', &
                  lenqua_hermite_significant(huge_n, 1e-300_c_double, first, last))

  call show('HermiteE(150).piece(0, 150)', lenqua_hermite_e_rule(n, a, b), n)
  call show('HermiteE(150).piece(3, 9)', lenqua_hermite_e_piece(n, start, stop, a, b), &
            stop - start)
  call show_pair('HermiteE(150).node(7)', lenqua_hermite_e_node(n, k, theta, weight))
  call show('HermiteE(150).piece(0, 150, "log")', &
            lenqua_hermite_e_rule_weights(n, LENQUA_WEIGHTS_LOG, a, b), n)
  call show('HermiteE(150).piece(3, 9, "scaled")', &
            lenqua_hermite_e_piece_weights(n, LENQUA_WEIGHTS_SCALED, start, stop, a, b), &
            stop - start)
  call show_pair('HermiteE(150).node(7, "scaled")', &
                 lenqua_hermite_e_node_weights(n, LENQUA_WEIGHTS_SCALED, k, theta, weight))
  call show_range('HermiteE(100000000).significant(2.2250738585072014e-308)', &
                  lenqua_hermite_e_significant(huge_n, 2.2250738585072014e-308_c_double, &
                                               first, last))

  call show('Laguerre(150, 0.5).piece(0, 150)', lenqua_laguerre_rule(n, 0.5_c_double, a, b), n)
  call show('Laguerre(150, 0.5).piece(3, 9)', &
            lenqua_laguerre_piece(n, 0.5_c_double, start, stop, a, b), stop - start)
  call show_pair('Laguerre(150, 0.5).node(7)', &
                 lenqua_laguerre_node(n, 0.5_c_double, k, theta, weight))
  call show('Laguerre(150, 0.5).piece(0, 150, "scaled")', &
            lenqua_laguerre_rule_weights(n, 0.5_c_double, LENQUA_WEIGHTS_SCALED, a, b), n)
  call show('Laguerre(150, -0.5).piece(3, 9, "log")', &
            lenqua_laguerre_piece_weights(n, -0.5_c_double, LENQUA_WEIGHTS_LOG, start, stop, &
                                          a, b), stop - start)
  call show_pair('Laguerre(150, 0.5).node(7, "log")', &
                 lenqua_laguerre_node_weights(n, 0.5_c_double, LENQUA_WEIGHTS_LOG, k, theta, &
                                              weight))
  call show_range('Laguerre(100000000, 0.5).significant(1e-300)', &
                  lenqua_laguerre_significant(huge_n, 0.5_c_double, 1e-300_c_double, first, &
                                              last))
  call lenqua_release_cache()

  call expect(lenqua_legendre_pair(n, n + 1, theta, weight), LENQUA_OUT_OF_RANGE)
  call expect(lenqua_lobatto_rule(1_c_int64_t, a, b), LENQUA_BAD_ARGUMENT)
  call expect(lenqua_radau_rule(n, 0_c_int, a, b), LENQUA_BAD_ARGUMENT)
  call expect(lenqua_chebyshev_v_rule(0_c_int64_t, a, b), LENQUA_OK)
  call expect(lenqua_chebyshev_w_node(n, n, theta, weight), LENQUA_OUT_OF_RANGE)
  call expect(lenqua_jacobi_piece(n, -1.0_c_double, 0.0_c_double, 0_c_int64_t, n, a, b), &
              LENQUA_BAD_ARGUMENT)
  call expect(lenqua_hermite_rule_weights(n, 3_c_int, a, b), LENQUA_BAD_ARGUMENT)
  call expect(lenqua_laguerre_rule(n, -1.0_c_double, a, b), LENQUA_BAD_ARGUMENT)
  call expect(lenqua_hermite_e_significant(n, -1.0_c_double, first, last), LENQUA_BAD_ARGUMENT)
  call expect(lenqua_gegenbauer_angles(n, 0.5_c_double, stop, start, a, b), LENQUA_OUT_OF_RANGE)
  if (lenqua_message(LENQUA_OK) /= 'success') error stop 'lenqua_message(LENQUA_OK)'
  if (index(lenqua_last_error(), 'start=9, stop=3') == 0) error stop lenqua_last_error()
  if (len(lenqua_version_string()) < 5) error stop 'lenqua_version_string()'

contains

  subroutine show(label, status, count)
    character(len=*), intent(in) :: label
    integer(c_int), intent(in) :: status
    integer(c_int64_t), intent(in) :: count
    if (status /= LENQUA_OK) error stop label // ': ' // lenqua_last_error()
    write (*, '(a)') label
    write (*, '(*(es25.16e3))') a(1:count)
    write (*, '(*(es25.16e3))') b(1:count)
  end subroutine

  subroutine show_range(label, status)
    character(len=*), intent(in) :: label
    integer(c_int), intent(in) :: status
    if (status /= LENQUA_OK) error stop label // ': ' // lenqua_last_error()
    write (*, '(a)') label
    write (*, '(es25.16e3)') real(first, c_double)
    write (*, '(es25.16e3)') real(last, c_double)
  end subroutine

  subroutine show_pair(label, status)
    character(len=*), intent(in) :: label
    integer(c_int), intent(in) :: status
    if (status /= LENQUA_OK) error stop label // ': ' // lenqua_last_error()
    write (*, '(a)') label
    write (*, '(es25.16e3)') theta
    write (*, '(es25.16e3)') weight
  end subroutine

  subroutine expect(status, wanted)
    integer(c_int), intent(in) :: status, wanted
    if (status /= wanted) then
      write (*, '(a, i0, a, i0, 2a)') 'status ', status, ', expected ', wanted, ': ', &
        lenqua_last_error()
      error stop 1
    end if
  end subroutine

end program check_module
