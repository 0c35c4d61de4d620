# `cmake --install`: the shared library, the host, the public headers, a CMake package
# (find_package(Tolvane) -> Tolvane::tolvane) and a pkg-config file (tolvane.pc). Everything is
# relocatable: the package files find the prefix from where they are installed.
include(CMakePackageConfigHelpers)

set(TOLVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tolvane)

install(TARGETS tolvane EXPORT TolvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tolvane ${TOLVANE_GENERATED_INCLUDE_DIR}/tolvane
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(EXPORT TolvaneTargets NAMESPACE Tolvane:: DESTINATION ${TOLVANE_CMAKE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TolvaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/generated/TolvaneConfig.cmake INSTALL_DESTINATION ${TOLVANE_CMAKE_DIR})
# Before 1.0 only the same minor version is compatible.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/TolvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/TolvaneConfig.cmake
  ${CMAKE_BINARY_DIR}/generated/TolvaneConfigVersion.cmake DESTINATION ${TOLVANE_CMAKE_DIR})

# The .pc file sits in LIBDIR/pkgconfig; the prefix is found from there.
file(RELATIVE_PATH TOLVANE_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TOLVANE_PC_PREFIX_FROM_PCDIR "${TOLVANE_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/tolvane.pc.in ${CMAKE_BINARY_DIR}/generated/tolvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/tolvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The credits of third-party material compiled into the library.
install(FILES ${CMAKE_SOURCE_DIR}/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})
