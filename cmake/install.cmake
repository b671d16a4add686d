# What `cmake --install` puts down: the library, its header, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mrcreader)

install(TARGETS mrcreader EXPORT mrcreader INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY Mrc/include/ TYPE INCLUDE)

# The library hides its dependencies, so the exported target is the whole package.
install(EXPORT mrcreader NAMESPACE mrcreader:: FILE mrcreaderConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(mrcreaderConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mrcreaderConfigVersion.cmake DESTINATION ${package_dir})

# Relative to the file's own folder, so that it holds for any --prefix.
file(RELATIVE_PATH include_from_library
     ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/mrcreader.pc.in mrcreader.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mrcreader.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
