# Run by cpack on the staged files before it builds the packages: what Debian
# expects beside the files the build installs.
#  - manual pages compressed (gzip -9n: no name or time stamp, reproducible);
#  - a changelog beside each package's copyright file (a native package's
#    changelog.gz), its date SOURCE_DATE_EPOCH when that is set.
function(tarnix_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file}: ${rc}")
  endif()
endfunction()

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "/share/man/" AND NOT file MATCHES "\\.gz$" AND NOT IS_SYMLINK "${file}")
    tarnix_gzip("${file}")
  elseif(file MATCHES "/share/doc/[^/]+/copyright$")
    get_filename_component(doc "${file}" DIRECTORY)
    file(WRITE "${doc}/changelog" "\
tarnix (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}
")
    tarnix_gzip("${doc}/changelog")
  endif()
endforeach()
