# Writes OUTPUT, a C++ source holding each of the page's files as bytes,
# with the path it is served at and its content type.
#   cmake -DOUTPUT=file.cpp -DLIST=files.txt -P embed_page.cmake
# LIST holds a line "path|type|source" a file.  Run at build time, so that
# a change to a file of the page rebuilds it.
file(STRINGS "${LIST}" FILES)
set(text "// Written by cmake/embed_page.cmake from the page's files and Leaflet's.\n")
string(APPEND text "#include \"serve/page_files.h\"\n\nnamespace liaison {\n\nnamespace {\n\n")
set(entries "")
set(index 0)
foreach(entry IN LISTS FILES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 path)
  list(GET fields 1 type)
  # The page's texts are all UTF-8.
  if(type MATCHES "^text/")
    string(APPEND type "; charset=utf-8")
  endif()
  list(GET fields 2 source)
  file(READ "${source}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line keeps the generated source readable in an editor.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
  string(APPEND text "// ${source}\nconst char kFile${index}[${size}] = {\n${bytes}};\n\n")
  string(APPEND entries "    {\"${path}\", \"${type}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "const PageFile kFiles[] = {\n${entries}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const PageFile> pageFiles() { return kFiles; }\n\n}  // namespace liaison\n")
file(WRITE "${OUTPUT}" "${text}")
