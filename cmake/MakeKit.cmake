# Lays out the kit (see Kit.cmake); run with cmake -P and these -D
# definitions: SOURCE (kit/ of the source tree), PROGRAMS (the Windows build
# whose programs and library the kit carries), LIBRARY64 (the 64-bit build
# whose pkinova.dll goes beside the kit, or empty), STAGE (a working
# folder), KIT (the kit folder), ZIP (the kit's zip, or empty), ICONV.
file(REMOVE_RECURSE ${STAGE} ${KIT})
file(MAKE_DIRECTORY ${STAGE}/system ${STAGE}/application ${KIT})

# Text files of the kit get Windows line ends.
function(kit_text from to)
  configure_file(${from} ${to} @ONLY NEWLINE_STYLE CRLF)
endfunction()

# The application archive: every template of kit/app, each with an empty
# target beside it (Setup writes the expanded text into the existing
# target), the other files as they are, and the uninstaller.
file(GLOB_RECURSE app_files RELATIVE ${SOURCE}/app ${SOURCE}/app/*)
foreach(file IN LISTS app_files)
  kit_text(${SOURCE}/app/${file} ${STAGE}/application/${file})
  if(file MATCHES "\\.stp$")
    string(REGEX REPLACE "\\.stp$" "" target ${file})
    file(WRITE ${STAGE}/application/${target} "")
  endif()
endforeach()
file(COPY ${PROGRAMS}/uninstall/UnInstall.exe DESTINATION ${STAGE}/application/TessalyCRM)

# The system archive: the library.
file(COPY ${PROGRAMS}/pkinova/pkinova.dll DESTINATION ${STAGE}/system)

function(kit_zip archive folder)
  file(GLOB members RELATIVE ${folder} ${folder}/*)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${members}
    WORKING_DIRECTORY ${folder} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot make ${archive}")
  endif()
endfunction()
kit_zip(${KIT}/TessalyCRM.dl_ ${STAGE}/application)
kit_zip(${KIT}/TessalySys.dl_ ${STAGE}/system)

file(COPY ${PROGRAMS}/setup/Setup.exe ${PROGRAMS}/tools/zipdll/Zipdll.dll DESTINATION ${KIT})
kit_text(${SOURCE}/License.txt ${STAGE}/License.utf8.txt)
execute_process(COMMAND ${ICONV} -f UTF-8 -t GBK ${STAGE}/License.utf8.txt
  OUTPUT_FILE ${KIT}/License.txt RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot convert License.txt to GBK")
endif()
if(LIBRARY64)
  file(COPY ${LIBRARY64}/pkinova/pkinova.dll DESTINATION ${KIT}/x64)
endif()

if(ZIP)
  file(REMOVE ${ZIP})
  kit_zip(${ZIP} ${KIT})
endif()
