# Writes IN (unsigned integers separated by white space, such as one index pair a line) as a C++
# array of 32-bit unsigned integers NAME, with its length NAME_count, into OUT.
file(READ ${IN} _text)
string(STRIP "${_text}" _text)
string(REGEX REPLACE "[ \t\r\n]+" "," _numbers "${_text}")
if(NOT _numbers MATCHES "^[0-9]+(,[0-9]+)*$")
  message(FATAL_ERROR "${IN} holds something other than unsigned integers")
endif()
string(REGEX REPLACE "[^,]" "" _commas "${_numbers}")
string(LENGTH "${_commas}" _count)
math(EXPR _count "${_count} + 1")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <cstddef>\n#include <cstdint>\n")
file(APPEND ${OUT} "extern const uint32_t ${NAME}[];\nextern const size_t ${NAME}_count;\n")
file(APPEND ${OUT} "const uint32_t ${NAME}[] = {${_numbers}};\nconst size_t ${NAME}_count = ${_count};\n")
