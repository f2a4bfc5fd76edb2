# Run by CPack after it has staged the install tree and before it packs it (see Install.cmake):
# gives the Debian package what a prefix install does without:
#   - the manual pages compressed with gzip -9n (no name or time stamp in the header, so the
#     same pages always make the same bytes);
#   - usr/share/doc/zem/copyright in the machine-readable format, made from LICENSE;
#   - usr/share/doc/zem/changelog.Debian.gz from packaging/changelog;
#   - usr/share/lintian/overrides/zem from packaging/lintian-overrides.
# Variables from CPack: CPACK_TEMPORARY_INSTALL_DIRECTORY, CPACK_PACKAGING_INSTALL_PREFIX,
# CPACK_PACKAGE_NAME and CPACK_ZEM_SOURCE_DIR.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${usr}/bin")
  message(FATAL_ERROR "no staged install tree at ${usr}")
endif()

function(gzip_file file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
endfunction()

file(GLOB pages "${usr}/share/man/man1/*.1")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${usr}/share/man/man1")
endif()
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()

set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")

# LICENSE: a title line, the copyright line, then the licence text. Debian names this licence
# Expat; its text goes in the License paragraph, indented by one blank, with "." for blank lines.
file(READ "${CPACK_ZEM_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "^MIT License\n")
  message(FATAL_ERROR "LICENSE: expected the MIT licence")
endif()
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n(.*)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) …\" line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text " ${text}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  "${text}\n")

file(COPY_FILE "${CPACK_ZEM_SOURCE_DIR}/packaging/changelog" "${doc}/changelog.Debian")
gzip_file("${doc}/changelog.Debian")

set(overrides "${usr}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_ZEM_SOURCE_DIR}/packaging/lintian-overrides" "${overrides}/${CPACK_PACKAGE_NAME}")
