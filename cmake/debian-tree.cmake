# Run by CPack on the staged package tree, before the package is built, to give it Debian's
# layout: manual pages compressed with gzip -9n (no name or time stamp, so the package is
# reproducible) and static libraries stripped of debug sections, keeping their symbols, as
# dh_strip does. A plain `cmake --install` keeps both as built.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ARGN} failed: ${failed}")
  endif()
endfunction()

file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
foreach(page ${pages})
  run(gzip -9nf "${page}")
endforeach()

file(GLOB_RECURSE archives "${CPACK_TEMPORARY_DIRECTORY}/*.a")
foreach(archive ${archives})
  run(strip --strip-debug --enable-deterministic-archives "${archive}")
endforeach()
