# What the Windows configuration gives every program and library it ships:
# resource scripts in code page 936, a version resource, a manifest for the
# programs that need administrator rights, and debug information split off
# into a file beside the image.

# The images are built the same way from the same sources wherever the build
# runs: debug information names the source and build folders by fixed
# stand-ins, and the linker leaves the PE time stamps at zero.
add_compile_options(-g
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=/src
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=/build)
add_link_options(-Wl,--no-insert-timestamp)

# Turns a UTF-8 resource script template into the GBK script that windres
# compiles with code page 936. @ART_DIR@ names the folder of the program's
# artwork; the files given after output are the files it embeds.
find_program(KIT_ICONV iconv REQUIRED)
function(kit_gbk_resource_script template output)
  set(ART_DIR ${CMAKE_CURRENT_SOURCE_DIR}/art)
  get_filename_component(name ${output} NAME_WE)
  set(utf8 ${CMAKE_CURRENT_BINARY_DIR}/${name}.utf8.rc)
  configure_file(${template} ${utf8} @ONLY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${KIT_ICONV} -f UTF-8 -t GBK ${utf8} -o ${output}
    DEPENDS ${utf8}
    COMMENT "Converting ${name}.rc to GBK"
    VERBATIM)
  set_source_files_properties(${output} PROPERTIES
    OBJECT_DEPENDS "${ARGN}"
    COMPILE_OPTIONS "--codepage=936;-I${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# kit_windows_image(target description [ADMINISTRATOR])
# Gives a program or library of the kit its version resource (product
# TessalyCRM, this project's version, the file's description and name) and,
# with ADMINISTRATOR, the manifest of a program that writes HKEY_LOCAL_MACHINE
# and the system folder. After each link the debug information moves into
# <image>.debug beside the image, with the symbol table; the image keeps
# only a link to it.
set(KIT_RESOURCE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})
function(kit_windows_image target description)
  cmake_parse_arguments(PARSE_ARGV 2 image "ADMINISTRATOR" "" "")
  get_target_property(type ${target} TYPE)
  get_target_property(base ${target} OUTPUT_NAME)
  if(NOT base)
    set(base ${target})
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(KIT_FILE_NAME ${base}.exe)
    set(KIT_FILE_TYPE VFT_APP)
  else()
    set(KIT_FILE_NAME ${base}.dll)
    set(KIT_FILE_TYPE VFT_DLL)
  endif()
  set(KIT_FILE_DESCRIPTION "${description}")
  set(KIT_MANIFEST "")
  set(manifest "")
  if(image_ADMINISTRATOR)
    # 1 is the manifest a process is created with, 24 the manifest type.
    set(manifest ${KIT_RESOURCE_TEMPLATES}/administrator.manifest)
    set(KIT_MANIFEST "1 24 \"${manifest}\"")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  kit_gbk_resource_script(${KIT_RESOURCE_TEMPLATES}/version.rc.in ${script} ${manifest})
  target_sources(${target} PRIVATE ${script})

  # objcopy and strip write the time stamp anew, from SOURCE_DATE_EPOCH
  # when it is set: zero, as the linker left it.
  set(image $<TARGET_FILE:${target}>)
  set(binutils ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${binutils} ${CMAKE_OBJCOPY} --only-keep-debug ${image} ${image}.debug
    COMMAND ${binutils} ${CMAKE_STRIP} --strip-all ${image}
    COMMAND ${binutils} ${CMAKE_OBJCOPY} --add-gnu-debuglink=${image}.debug ${image}
    COMMENT "Moving the debug information of ${KIT_FILE_NAME} into ${KIT_FILE_NAME}.debug"
    VERBATIM)
endfunction()
