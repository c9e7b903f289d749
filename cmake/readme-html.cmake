# Writes README.md as a page of HTML: cmark-gfm renders the body (with the
# tables of GitHub's Markdown), this script wraps it in a document that names
# its character set. The pictures of doc/images/ are installed beside the
# page, in images/.
#   cmake -DCMARK_GFM=PROGRAM -DINPUT=README.md -DOUTPUT=README.html -P readme-html.cmake
execute_process(
  COMMAND ${CMARK_GFM} --extension table --extension autolink --extension strikethrough ${INPUT}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm failed on ${INPUT}: ${status}")
endif()
string(REPLACE "<img src=\"doc/images/" "<img src=\"images/" body "${body}")
file(WRITE ${OUTPUT}.tmp
     "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
     "<title>Lexara</title>\n</head>\n<body>\n${body}</body>\n</html>\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
