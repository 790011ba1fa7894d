# What cmake --install puts under the prefix, in two components that the Debian packages follow
# (cmake/packaging.cmake): "runtime", the shared library, and "dev", everything to build with:
#   lib/liblenqua.so.0 (runtime), lib/liblenqua.so, lib/liblenqua.a, include/lenqua/*,
#   lib/cmake/lenqua/ (find_package), lib/pkgconfig/lenqua.pc and, with the Fortran module,
#   lib/liblenqua_fortran.a, lib/lenqua/fortran/lenqua.mod and lib/pkgconfig/lenqua-fortran.pc.
include(CMakePackageConfigHelpers)

set(lenqua_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lenqua)
set(lenqua_fmod_dir ${CMAKE_INSTALL_LIBDIR}/lenqua/fortran)

set(lenqua_installed lenqua_core)
if(LENQUA_SHARED)
  list(APPEND lenqua_installed lenqua_shared)
endif()
if(LENQUA_FORTRAN)
  list(APPEND lenqua_installed lenqua_fortran)
endif()
install(TARGETS ${lenqua_installed} EXPORT lenquaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# The public headers: core/include/lenqua holds them and nothing else.
install(DIRECTORY core/include/lenqua DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(LENQUA_FORTRAN)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fortran/lenqua.mod DESTINATION ${lenqua_fmod_dir}
          COMPONENT dev)
endif()

install(EXPORT lenquaTargets NAMESPACE lenqua:: DESTINATION ${lenqua_cmake_dir} COMPONENT dev)
configure_package_config_file(cmake/lenquaConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/lenquaConfig.cmake INSTALL_DESTINATION ${lenqua_cmake_dir})
# Before 1.0 a minor release may change the interface, so 0.2 accepts 0.2.x only.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/lenquaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lenquaConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/lenquaConfigVersion.cmake
        DESTINATION ${lenqua_cmake_dir} COMPONENT dev)

# pkg-config files that find the prefix from their own place (${pcfiledir}), so that an
# installed tree or unpacked package can be moved.
function(lenqua_pc_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
set(lenqua_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH lenqua_pc_to_prefix /prefix/${lenqua_pc_dir} /prefix)
string(REGEX REPLACE "/$" "" lenqua_pc_to_prefix "${lenqua_pc_to_prefix}")
lenqua_pc_path(lenqua_pc_libdir ${CMAKE_INSTALL_LIBDIR})
lenqua_pc_path(lenqua_pc_includedir ${CMAKE_INSTALL_INCLUDEDIR})
lenqua_pc_path(lenqua_pc_fmoddir ${lenqua_fmod_dir})
# A static link needs what the shared library brings along: the OpenMP runtime, the C++ library.
set(lenqua_pc_libs_private "")
foreach(lib IN LISTS OpenMP_CXX_LIB_NAMES)
  string(APPEND lenqua_pc_libs_private "-l${lib} ")
endforeach()
string(APPEND lenqua_pc_libs_private "-lstdc++ -lm")
configure_file(cmake/lenqua.pc.in ${CMAKE_CURRENT_BINARY_DIR}/lenqua.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lenqua.pc DESTINATION ${lenqua_pc_dir} COMPONENT dev)
if(LENQUA_FORTRAN)
  configure_file(cmake/lenqua-fortran.pc.in ${CMAKE_CURRENT_BINARY_DIR}/lenqua-fortran.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lenqua-fortran.pc DESTINATION ${lenqua_pc_dir}
          COMPONENT dev)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
