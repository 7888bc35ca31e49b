# Run by CPack on each staged package tree, before the packages are built, to give them Debian's
# layout: manual pages compressed with gzip -9n (no name or time stamp, so the packages are
# reproducible), static libraries stripped of debug sections, keeping their symbols, as dh_strip
# does, and in every package usr/share/doc/<package>/ with the copyright file (the licence in
# Debian's machine-readable form) and a changelog. A plain `cmake --install` keeps the tree as
# built, with LICENSE beside the README.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ARGN} failed: ${failed}")
  endif()
endfunction()

file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/share/man/man[1-9]/[^/]+$")
foreach(page ${pages})
  run(gzip -9nf "${page}")
endforeach()

file(GLOB_RECURSE archives "${CPACK_TEMPORARY_DIRECTORY}/*.a")
foreach(archive ${archives})
  run(strip --strip-debug --enable-deterministic-archives "${archive}")
endforeach()

file(READ "${CPACK_RESOURCE_FILE_LICENSE}" licence)
# The licence text as a copyright file's paragraph: every line indented, an empty line as " .".
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
# The build's time, or SOURCE_DATE_EPOCH's for a reproducible package.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP year "%Y" UTC)
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(tree "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT IS_DIRECTORY "${tree}")
    message(FATAL_ERROR "no staged tree for component ${component}: ${tree}")
  endif()
  set(doc "${tree}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(REMOVE "${doc}/LICENSE")
  file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: marivolt
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${year} The MARIVOLT developers
License: Expat

License: Expat
 ${licence}
")
  file(WRITE "${doc}/changelog"
"${package} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
  run(gzip -9nf "${doc}/changelog")
endforeach()
