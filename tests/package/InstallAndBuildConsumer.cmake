# cmake -DBUILD_DIR=... -DEXAMPLE_DIR=... -DWORK_DIR=... -DCXX_COMPILER=... -DGENERATOR=...
#       -DNM=... [-DCONSUMER_LINK_FLAGS=...] -P this-file
# Installs the build tree into a throwaway prefix, checks that the installed headers and CMake package stand
# on their own, configures and builds the example consumer against it and runs it.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/RunOrFail.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component Development)
foreach(installed include/prismatica/Filter.h lib/libprismatica_fx.a lib/cmake/Prismatica/PrismaticaConfig.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "the package lacks ${installed}")
  endif()
endforeach()

# Each installed header includes only other installed headers (and those of Qt and the standard library).
set(headers_dir ${prefix}/include/prismatica)
file(GLOB headers RELATIVE ${headers_dir} ${headers_dir}/*.h)
foreach(header IN LISTS headers)
  file(STRINGS ${headers_dir}/${header} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included IN_LIST headers)
      message(FATAL_ERROR "the installed ${header} includes \"${included}\", which is not installed")
    endif()
  endforeach()
endforeach()

# Everything the library defines is in namespace prismatica, so that none of its names can clash with a
# consumer's (names starting with "__" are the compiler's and the sanitizers').
run(${NM} --demangle --defined-only --extern-only ${prefix}/lib/libprismatica_fx.a)
string(REGEX MATCHALL "[^\n]+" symbols "${output}")
foreach(symbol IN LISTS symbols)
  if(symbol MATCHES " [TDBR] " AND NOT symbol MATCHES " [TDBR] (([a-z -]+ (for|to) )?prismatica::|__)")
    message(FATAL_ERROR "the library defines a name outside namespace prismatica: ${symbol}")
  endif()
endforeach()

# The build's own options (sanitizers, warnings) stay out of what a consumer's targets inherit.
file(READ ${prefix}/lib/cmake/Prismatica/PrismaticaTargets.cmake exported)
if(exported MATCHES "-fsanitize|-W(all|extra|pedantic|error)")
  message(FATAL_ERROR "the package passes compiler options of the build on: ${CMAKE_MATCH_0}")
endif()

run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/prismatica-consumer)
if(NOT output MATCHES "Invert of red: #FF00FFFF")
  message(FATAL_ERROR "unexpected output of the consumer: ${output}")
endif()
message(STATUS "${output}")
