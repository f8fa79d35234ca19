# Makes one compressed manual page from its Markdown source:
#   cmake -DSOURCE=page.md -DOUTPUT=page.N.gz -DEXPORTS=pkinova.def
#         -DVERSION=1.10.0 -DPANDOC=pandoc -DGZIP=gzip -P ManPage.cmake
# A line "@EXPORTS@" of the source becomes the table of the exports with
# their ordinals, in the order of pkinova.def. The page's footer names the
# version; gzip -9n leaves out the name and time, so the bytes depend on the
# source alone.
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE} text)
if(text MATCHES "@EXPORTS@")
  file(STRINGS ${EXPORTS} lines REGEX "@[0-9]+")
  set(table "| Ordinal | Export |\n|--------:|:-------|\n")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "([A-Za-z0-9_]+)[ \t]+@([0-9]+)" match "${line}")
    string(APPEND table "| ${CMAKE_MATCH_2} | `${CMAKE_MATCH_1}` |\n")
  endforeach()
  string(REPLACE "@EXPORTS@" "${table}" text "${text}")
endif()
file(WRITE ${OUTPUT}.md "${text}")
execute_process(
  COMMAND ${PANDOC} --standalone --from markdown-smart --to man --metadata "footer=pkinova ${VERSION}"
    ${OUTPUT}.md
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${OUTPUT}
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.md)
