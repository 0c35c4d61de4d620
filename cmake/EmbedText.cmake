# Writes IN (a text file) as a C++ string constant NAME into OUT.
file(READ ${IN} _text)
set(_delim "TLGLSL")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n")
file(APPEND ${OUT} "extern const char ${NAME}[];\nconst char ${NAME}[] = R\"${_delim}(${_text})${_delim}\";\n")
