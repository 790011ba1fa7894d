! The integral of exp(x) over [-1, 1] (exactly e - 1/e) with the 2000-point Gauss-Legendre rule.
!   gfortran integrate.f90 $(pkg-config --cflags --libs lenqua-fortran) -o integrate
program integrate
  use, intrinsic :: iso_c_binding, only: c_double, c_int, c_int64_t
  use lenqua
  implicit none
  integer(c_int64_t), parameter :: n = 2000
  real(c_double) :: x(n), w(n), total
  integer(c_int) :: status
  integer :: i

  status = lenqua_legendre_rule(n, x, w)
  if (status /= LENQUA_OK) error stop lenqua_message(status)
  total = 0
  do i = 1, int(n)
    total = total + w(i) * exp(x(i))
  end do
  print '(es24.16e3)', total
end program integrate
