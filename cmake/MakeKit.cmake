# Lays out the kit (see Kit.cmake); run with cmake -P and these -D
# definitions: SOURCE (kit/ of the source tree), PROGRAMS (the Windows build
# whose programs and library the kit carries), LIBRARY64 (the 64-bit build
# whose pkinova.dll goes beside the kit, or empty), STAGE (a working
# folder), KIT (the kit folder), ZIP (the kit's zip, or empty), ICONV,
# ZIP_PROGRAM (Info-ZIP's zip) and GIT (for the commit time, may be empty).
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

# Archives come out byte for byte the same from the same files: members in
# sorted order, folders before what they hold, modes rw-r--r-- (rwxr-xr-x
# for folders and programs), every member dated SOURCE_DATE_EPOCH in the
# DOS date and time fields (read as UTC), and no owner or extra time fields
# (zip -X). Without SOURCE_DATE_EPOCH the date is that of the commit the
# kit is made from, and outside a checkout the first date a ZIP archive can
# hold (1 January 1980).
set(epoch 315532800)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
elseif(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit_time MATCHES "^[0-9]+$")
    set(epoch ${commit_time})
  endif()
endif()

function(kit_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

function(kit_zip archive folder)
  file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  list(SORT members)
  list(TRANSFORM members PREPEND ${folder}/ OUTPUT_VARIABLE paths)
  kit_run(chmod u=rwX,go=rX ${paths})
  kit_run(touch -h -d @${epoch} ${paths})
  list(JOIN members "\n" listing)
  file(WRITE ${STAGE}/members "${listing}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -q ${archive} -@
    INPUT_FILE ${STAGE}/members WORKING_DIRECTORY ${folder} RESULT_VARIABLE result)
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
