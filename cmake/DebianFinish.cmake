# Run by cpack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS),
# to finish what its generator cannot say:
#   - the Multi-Arch field of each package (CPACK_PKINOVA_MULTI_ARCH holds
#     "package=value" pairs);
#   - in a package that activates the ldconfig trigger, no maintainer
#     scripts: the only ones CPack writes run ldconfig, which the trigger
#     does once for every package that needs it.
# Each package is unpacked, changed and built again in its place; its files
# are not touched, so its md5sums stand.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(name ${deb} NAME)
  string(REGEX REPLACE "_.*" "" package ${name})
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/finish/${package})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  foreach(pair IN LISTS CPACK_PKINOVA_MULTI_ARCH)
    if(pair MATCHES "^${package}=(.+)$")
      file(READ ${tree}/DEBIAN/control control)
      string(STRIP "${control}" control)
      string(APPEND control "\nMulti-Arch: ${CMAKE_MATCH_1}\n")
      file(WRITE ${tree}/DEBIAN/control "${control}")
    endif()
  endforeach()

  if(EXISTS ${tree}/DEBIAN/triggers)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  endif()

  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
