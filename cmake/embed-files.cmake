# Writes a C++ source holding files as byte arrays, so the program carries them and reads
# nothing from disk to serve them. Called as
#   cmake -DOUTPUT=out.cpp -DNAMESPACE=ns -DFILES="a.html;b.css" -P embed-files.cmake
# Each file becomes `std::string_view ns::NAME()`, NAME its file name with '.' and '-' as '_'.
set(source "// Generated from src/web/page/ by cmake/embed-files.cmake; do not edit.\n")
string(APPEND source "#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  string(MAKE_C_IDENTIFIER ${name} id)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR bytes "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytesc "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytesc "${bytesc}")
  string(APPEND source "\nnamespace {\nconst unsigned char ${id}_bytes[${bytes} + 1] = {\n${bytesc}0};\n}\n")
  string(APPEND source "std::string_view ${id}() {\n  return {reinterpret_cast<const char*>(${id}_bytes), ${bytes}};\n}\n")
endforeach()
string(APPEND source "\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUTPUT}.tmp "${source}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
