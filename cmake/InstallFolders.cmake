# The folders an install makes. Before a component's first file is installed, each
# folder its files go to that does not exist yet, and each missing folder above it,
# is listed in install_folders.txt of the build folder (install_folders_NAME.txt
# for `--component NAME`, as cmake names the manifest), children before their
# parents, under the manifest's prefix: removing the files of the manifest and then
# these folders (README) leaves what was there before. A folder is named with DESTDIR
# in front, which the manifest leaves out. Included before any install rule, so that
# these run first.

# Each package's documentation folder carries its name.
set(TARNIX_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnix)
set(TARNIX_SIM_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnix-sim)

# tarnix_install_folders(COMPONENT FOLDER...): the folders (relative to the prefix,
# or absolute) the component installs into.
function(tarnix_install_folders component)
  install(CODE "
    if(CMAKE_INSTALL_COMPONENT)
      set(_tarnix_folders_file \"${CMAKE_BINARY_DIR}/install_folders_\${CMAKE_INSTALL_COMPONENT}.txt\")
    else()
      set(_tarnix_folders_file \"${CMAKE_BINARY_DIR}/install_folders.txt\")
    endif()
    if(NOT DEFINED _tarnix_folders)
      set(_tarnix_folders)
    endif()
    foreach(_dir IN ITEMS ${ARGN})
      if(IS_ABSOLUTE \"\${_dir}\")
        set(_path \"\$ENV{DESTDIR}\${_dir}\")
      else()
        set(_path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_dir}\")
      endif()
      while(NOT EXISTS \"\${_path}\" AND NOT IS_SYMLINK \"\${_path}\")
        list(APPEND _tarnix_folders \"\${_path}\")
        get_filename_component(_path \"\${_path}\" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES _tarnix_folders)
    list(SORT _tarnix_folders ORDER DESCENDING)
    list(JOIN _tarnix_folders \"\\n\" _tarnix_text)
    if(_tarnix_folders)
      string(APPEND _tarnix_text \"\\n\")
    endif()
    file(WRITE \"\${_tarnix_folders_file}\" \"\${_tarnix_text}\")
  " COMPONENT ${component})
endfunction()

tarnix_install_folders(tool ${CMAKE_INSTALL_SBINDIR} ${CMAKE_INSTALL_MANDIR}/man8
                       ${CMAKE_INSTALL_DATADIR}/bash-completion/completions ${TARNIX_DOCDIR})
tarnix_install_folders(sim ${TARNIX_PRIVATE_LIBDIR} ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
                       ${TARNIX_SIM_DOCDIR})
