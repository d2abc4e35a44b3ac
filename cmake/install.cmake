# What `cmake --install` puts under the prefix: the public headers, quarnell_common and quarnell_dat,
# the CMake package (quarnellConfig.cmake, its version file and the exported targets) and the
# pkg-config modules quarnell-common and quarnell-dat. Nothing of the checks, their support, the
# benchmarks or the fuzz targets.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/libs/common/include/ ${PROJECT_SOURCE_DIR}/libs/dat/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.hpp")
install(TARGETS quarnell_common quarnell_dat EXPORT quarnellTargets)
# A shared quarnell_dat finds the quarnell_common installed beside it, whatever the prefix: a
# program's own search path does not reach the libraries its libraries need.
set_target_properties(quarnell_dat PROPERTIES INSTALL_RPATH "$ORIGIN")

set(quarnell_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quarnell)
install(EXPORT quarnellTargets NAMESPACE quarnell:: DESTINATION ${quarnell_cmake_dir})

get_target_property(quarnell_dat_type quarnell_dat TYPE)
if(quarnell_dat_type STREQUAL "STATIC_LIBRARY")
  set(QUARNELL_DAT_IS_STATIC TRUE)
else()
  set(QUARNELL_DAT_IS_STATIC FALSE)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/quarnellConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quarnellConfig.cmake INSTALL_DESTINATION ${quarnell_cmake_dir})
# Before 1.0 every minor release may change the interface (see QUARNELL_SOVERSION): a request for
# 0.1 accepts 0.1.x at or above it and nothing else, and a request for 1.0 fails.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quarnellConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quarnellConfig.cmake ${PROJECT_BINARY_DIR}/quarnellConfigVersion.cmake
        DESTINATION ${quarnell_cmake_dir})

# pkg-config modules. With a relative library directory the prefix is found from the module's own
# place (${pcfiledir}), so an install moved with `cmake --install --prefix DIR` is found wherever
# DIR is, as the CMake package is; the other directories are given from ${prefix} when relative.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QUARNELL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(QUARNELL_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH pc_dir_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" pc_dir_to_prefix "${pc_dir_to_prefix}")
  set(QUARNELL_PC_PREFIX "\${pcfiledir}/${pc_dir_to_prefix}")
  set(QUARNELL_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QUARNELL_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(QUARNELL_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
foreach(module quarnell-common quarnell-dat)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${module}.pc.in ${PROJECT_BINARY_DIR}/${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
