# Writes a C++ file with one function returning the text of IN:
#   cmake -DIN=file -DOUT=file.cpp -DHEADER=x.h -DNAMESPACE=ns -DFUNCTION=f -P embed_file.cmake
file(READ ${IN} content)
set(body "// Generated from ${IN}; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\nstd::string_view ${FUNCTION}() {\n  static constexpr std::string_view text = R\"korvelembed(${content})korvelembed\";\n  return text;\n}\n\n}  // namespace ${NAMESPACE}\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${body}")
  file(WRITE ${OUT} "${body}")
endif()
