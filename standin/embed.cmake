# Writes INPUT into OUTPUT as the C++ byte array standin::kSampleData.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
file(WRITE ${OUTPUT}
  "// Generated from sample-data.json; do not edit.\n"
  "#include <cstddef>\n"
  "namespace standin {\n"
  "extern const unsigned char kSampleData[] = {${bytes}};\n"
  "extern const std::size_t kSampleDataSize = ${size};\n"
  "}\n")
