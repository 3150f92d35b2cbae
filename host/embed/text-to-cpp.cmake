# Turns the page bridge script into a C++ raw string, so the script stays a real, linted file.
file(READ ${IN} text)
string(FIND "${text}" ")ulma_js\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter")
endif()
file(WRITE ${OUT}.part "// Generated from ${IN}; edit the script, not this file.\nnamespace ulma {\nextern const char kBridgeScript[];\nconst char kBridgeScript[] = R\"ulma_js(${text})ulma_js\";\n}  // namespace ulma\n")
file(RENAME ${OUT}.part ${OUT})
