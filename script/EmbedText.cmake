# Writes OUTPUT, a C++ source that defines script::NAME, a std::string_view of the bytes of
# INPUT exactly, so that a file of the tree can be carried as it is by what the program writes.
# Each line of INPUT becomes a literal of its own, escaped, so no delimiter of a raw string can
# end it early, and no compiler meets one long line.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -DHEADER=room/Declares.h -P EmbedText.cmake
file(READ "${INPUT}" text)
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
# No trigraph can form, whatever a compiler makes of them.
string(REPLACE "?" "\\?" text "${text}")
string(REPLACE "\t" "\\t" text "${text}")
string(REPLACE "\r" "\\r" text "${text}")
string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
file(WRITE "${OUTPUT}"
  "// Made by the build from the file it holds; edit that file, not this one.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace script {\n\n"
  "const std::string_view ${NAME} =\n    \"${text}\";\n\n"
  "}  // namespace script\n")
