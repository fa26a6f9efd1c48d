# cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -P this-file
# Makes the Debian packages from the build tree, unpacks the programs' package into a throwaway root and runs
# the installed prismatica-apply from there.
include(${CMAKE_CURRENT_LIST_DIR}/RunOrFail.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
set(deb ${WORK_DIR}/prismatica_${VERSION}_amd64.deb)
foreach(package ${deb} ${WORK_DIR}/prismatica-dev_${VERSION}_amd64.deb)
  if(NOT EXISTS ${package})
    file(GLOB made ${WORK_DIR}/*.deb)
    message(FATAL_ERROR "no ${package}; CPack made: ${made}")
  endif()
endforeach()

run(dpkg-deb --field ${deb} Depends)
foreach(dependency libqt6gui6 libqt6widgets6 libepoxy0 libegl1 libegl-mesa0 qt6-qpa-plugins libgl1-mesa-dri libavcodec
                   libavformat libavfilter libswscale libavutil libwebp libwebpmux)
  if(NOT output MATCHES "${dependency}")
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${output}")
  endif()
endforeach()

set(root ${WORK_DIR}/root)
run(dpkg-deb -x ${deb} ${root})
foreach(installed usr/bin/prismatica usr/bin/prismatica-apply usr/bin/prismatica-bench
                  usr/share/applications/prismatica.desktop usr/share/icons/hicolor/scalable/apps/prismatica.svg)
  if(NOT EXISTS ${root}/${installed})
    message(FATAL_ERROR "the package lacks /${installed}")
  endif()
endforeach()

run(${root}/usr/bin/prismatica-apply --list)
if(NOT output MATCHES "Distortion / Swirl: " OR NOT output MATCHES "Transition / Fade: ")
  message(FATAL_ERROR "unexpected list from the installed prismatica-apply:\n${output}")
endif()
message(STATUS "the installed prismatica-apply lists the catalogue")

# FFmpeg's side is a module that the installed programs load from the package, beside themselves: an
# animation written by the installed prismatica-apply loads the packaged module (and not the build tree's).
file(GLOB_RECURSE module ${root}/usr/*/libprismatica_video.so)
list(LENGTH module modules)
if(NOT modules EQUAL 1)
  message(FATAL_ERROR "the package should carry one libprismatica_video.so, not: ${module}")
endif()
file(WRITE ${WORK_DIR}/tiny.ppm "P3 2 2 255  255 0 0  0 255 0  0 0 255  255 255 255\n")
run(${CMAKE_COMMAND} -E env LD_DEBUG=files ${root}/usr/bin/prismatica-apply ${WORK_DIR}/tiny.ppm ${WORK_DIR}/tiny.gif
    Posterize --animate Levels=2:5 --fps 5 --duration 0.4)
string(FIND "${output}" "file=${module} " loaded)
if(loaded EQUAL -1 OR NOT EXISTS ${WORK_DIR}/tiny.gif)
  message(FATAL_ERROR "the installed prismatica-apply did not write its GIF through ${module}:\n${output}")
endif()
message(STATUS "the installed prismatica-apply writes a GIF through the packaged video library")
