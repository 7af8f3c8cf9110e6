# Run by cmake --install (and cpack): writes the files that name the installed devicectl,
# with this install's own prefix, straight to their destinations, so that nothing of the
# build tree is written during an install (which may run as another user).
# PARLUME_BINDIR_RELATIVE: the programs' folder under the prefix.
# PARLUME_PREFIXED_FILES: entries "TEMPLATE.in|FOLDER", FOLDER relative to the prefix.
set(PARLUME_BINDIR "${CMAKE_INSTALL_PREFIX}/${PARLUME_BINDIR_RELATIVE}")
foreach(entry IN LISTS PARLUME_PREFIXED_FILES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 template)
  list(GET parts 1 folder)
  get_filename_component(name "${template}" NAME_WLE)
  set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}/${name}")
  message(STATUS "Installing: ${destination}")
  configure_file("${template}" "${destination}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
endforeach()
