# Installation beyond the programs' own rules: the desktop entry and icon, the CMake package of the filter
# library, and the Debian packages that CPack makes from it all (`cpack -G DEB` in the build directory).
include(CMakePackageConfigHelpers)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/prismatica.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/prismatica.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)

set(PRISMATICA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Prismatica)
install(EXPORT PrismaticaTargets NAMESPACE Prismatica:: DESTINATION ${PRISMATICA_CMAKE_DIR}
        COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PrismaticaConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/PrismaticaConfig.cmake INSTALL_DESTINATION ${PRISMATICA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PrismaticaConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PrismaticaConfig.cmake ${CMAKE_BINARY_DIR}/PrismaticaConfigVersion.cmake
        DESTINATION ${PRISMATICA_CMAKE_DIR} COMPONENT Development)

# Two packages, as Debian splits a library: prismatica (the programs) and prismatica-dev (the filter library,
# its headers and its CMake package).
set(CPACK_PACKAGE_NAME prismatica)
set(CPACK_PACKAGE_VENDOR "Prismatica developers")
set(CPACK_PACKAGE_CONTACT "Prismatica developers <prismatica@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Browse and apply GPU image filters")
set(CPACK_PACKAGE_DESCRIPTION
    "Prismatica shows a picture processed by one of its GPU image filters beside editors for the \
filter's parameters. prismatica-apply applies filters to picture files from the command line, and \
prismatica-bench times them.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME prismatica)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps adds the libraries the programs and the video library link: Qt's, FFmpeg's (libavcodec,
# libavformat, libavfilter, libswscale, libavutil) and libyuv's in the video library, which reads clips and
# writes videos, libwebp's for animated WebP, and Exiv2's for the metadata a saved photo keeps.
# Qt finds its platform plugins, libepoxy the EGL library and EGL Mesa's drivers at run time, which
# dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "qt6-qpa-plugins, libegl1, libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME prismatica-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4), libepoxy-dev, pkg-config")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "The Prismatica filter library for programs of your own: find_package(Prismatica CONFIG) gives \
Prismatica::fx.")
include(CPack)
