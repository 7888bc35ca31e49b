# Fails when a C++ source of the project (src/ but the literal forms, include/, python/src/,
# tools/) is not formatted by the project's .clang-format: CLANG_FORMAT is the program, FILES the
# sources.
set(unformatted "")
foreach(file ${FILES})
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${file}
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    string(APPEND unformatted "\n  ${file}")
  endif()
endforeach()
if(unformatted)
  message(FATAL_ERROR "not formatted by .clang-format (run clang-format -i on them):${unformatted}")
endif()
