# Debian packages by CPack (cpack -G DEB in the build tree): liblenqua0, the shared library, and
# liblenqua-dev, everything to build against it (headers, the static library, the CMake
# package, the pkg-config files and the Fortran module). Configure with
# -DCMAKE_INSTALL_PREFIX=/usr so that the libraries land in Debian's multiarch directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lenqua)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(LENQUA_PACKAGE_MAINTAINER "lenqua developers <lenqua@localhost>" CACHE STRING
    "Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LENQUA_PACKAGE_MAINTAINER})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblenqua${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Gauss quadrature nodes and weights of any order - shared library\n"
  "lenqua computes the nodes and weights of Gauss quadrature rules of any order: single pairs,\n"
  "whole rules, or pieces of them in one OpenMP loop, with results that do not depend on the\n"
  "number of threads.")
# dpkg-shlibdeps reads the library's needs: libc6, libgomp1 (the OpenMP runtime), libstdc++6.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# A shlibs file, so that packages built against liblenqua0 depend on it (postinst and postrm
# run ldconfig).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME liblenqua-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
  "Gauss quadrature nodes and weights of any order - development files\n"
  "Headers for C (lenqua/lenqua.h) and C++ (lenqua/lenqua.hpp), the static library, the\n"
  "CMake package (find_package(lenqua)), pkg-config files and the Fortran module.")
# The static library needs the OpenMP runtime at link time as the shared one does at run time.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION}), libgomp1")

include(CPack)
