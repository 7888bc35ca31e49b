# Builds and runs the consumer project against an installed MARIVOLT, or against a build tree.
#   cmake -DWORK_DIR=dir -DCONSUMER_SOURCE_DIR=tests/consumer [-DSOURCE_DIR=.]
#         (-DBUILD_DIR=build | -DPREFIX=installed-prefix | -DBUILD_TREE=build)
#         [-DGENERATOR=Ninja] [-DCXX_COMPILER=g++] [-DBUILD_TYPE=Release] -P check.cmake
# With BUILD_DIR it first installs that build into WORK_DIR/prefix (a scratch folder, emptied
# first); with PREFIX it uses a tree installed elsewhere (an extracted package). It fails if the
# installed CMake package asks its users for the engine's build-time libraries (Highway's
# headers among them), points into the build or source tree, if the consumer is configured
# against another marivolt, or if the consumer program loads libhwy. With BUILD_TREE it
# configures the consumer with -Dmarivolt_DIR=BUILD_TREE, the package the build exports in its
# own folder, and installs nothing.
cmake_minimum_required(VERSION 3.25)

foreach(var WORK_DIR CONSUMER_SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check.cmake: -D${var}=... is required")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${what} failed (${failed}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# WORK_DIR is emptied first, so it must hold nothing but what this script makes there.
file(GLOB leftovers RELATIVE "${WORK_DIR}" "${WORK_DIR}/*" "${WORK_DIR}/.*")
list(REMOVE_ITEM leftovers prefix build)
if(leftovers)
  message(FATAL_ERROR "${WORK_DIR} holds ${leftovers}, not made by this check; give an empty "
                      "or new folder")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(DEFINED BUILD_TREE)
  set(package_dir "${BUILD_TREE}")
  file(GLOB package_files "${BUILD_TREE}/marivolt-*.cmake")
  if(NOT package_files)
    message(FATAL_ERROR "no CMake package in the build tree ${BUILD_TREE}")
  endif()
else()
  if(DEFINED BUILD_DIR)
    set(PREFIX "${WORK_DIR}/prefix")
    run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
  elseif(NOT DEFINED PREFIX)
    message(FATAL_ERROR "check.cmake: give -DBUILD_DIR=..., -DPREFIX=... or -DBUILD_TREE=...")
  endif()
  set(package_dir "${PREFIX}")
  file(GLOB package_files "${PREFIX}/lib*/cmake/marivolt/*.cmake"
       "${PREFIX}/lib/*/cmake/marivolt/*.cmake")
  if(NOT package_files)
    message(FATAL_ERROR "no CMake package under ${PREFIX}/lib*/cmake/marivolt")
  endif()
endif()
foreach(file ${package_files})
  file(READ "${file}" text)
  foreach(word Boost TBB CLI11 nlohmann hwy)
    if(text MATCHES "${word}")
      message(FATAL_ERROR "${file} names ${word}: users of the engine would need it")
    endif()
  endforeach()
  # An installed package is relocatable; the build tree's points into its trees by nature.
  if(NOT DEFINED BUILD_TREE)
    foreach(tree "${BUILD_DIR}" "${SOURCE_DIR}")
      if(NOT tree STREQUAL "")
        string(FIND "${text}" "${tree}" at)
        if(NOT at EQUAL -1)
          message(FATAL_ERROR "${file} points into ${tree}: the package is not relocatable")
        endif()
      endif()
    endforeach()
  endif()
endforeach()

set(configure "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}" -B "${WORK_DIR}/build"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if(DEFINED BUILD_TREE)
  list(APPEND configure "-Dmarivolt_DIR=${BUILD_TREE}")
else()
  list(APPEND configure "-DCMAKE_PREFIX_PATH=${PREFIX}")
endif()
if(DEFINED GENERATOR)
  list(APPEND configure -G "${GENERATOR}")
endif()
if(DEFINED CXX_COMPILER)
  list(APPEND configure "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
endif()
if(DEFINED BUILD_TYPE AND NOT BUILD_TYPE STREQUAL "")
  list(APPEND configure "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")
endif()
run("configuring the consumer" ${configure})

# The package found must be the one just installed (or the build tree given), not one on the
# machine.
file(STRINGS "${WORK_DIR}/build/CMakeCache.txt" found REGEX "^marivolt_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found "${found}")
file(REAL_PATH "${found}" found)
file(REAL_PATH "${package_dir}" prefix_real)
string(FIND "${found}/" "${prefix_real}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the consumer found marivolt in ${found}, not under ${package_dir}")
endif()

run("building the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
file(GLOB program "${WORK_DIR}/build/sirius_zams" "${WORK_DIR}/build/*/sirius_zams")
if(NOT program)
  message(FATAL_ERROR "the consumer build made no sirius_zams")
endif()
# The engine uses Highway's headers only: its users' programs do not load libhwy.
find_program(READELF readelf REQUIRED)
run("readelf -d on the consumer" ${READELF} -d ${program})
if(run_output MATCHES "NEEDED[^\n]*libhwy")
  message(FATAL_ERROR "the consumer program loads libhwy:\n${run_output}")
endif()
run("running the consumer" ${program})
message(STATUS "consumer against ${package_dir}: ${run_output}")
