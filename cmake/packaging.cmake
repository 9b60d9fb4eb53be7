# What a user gets: `cmake --install` rules and the one CPack package of each
# build. The Windows build makes a .zip that holds the programs at its top
# beside the README and the licences; the Linux build makes a .deb laid out as
# Debian's own tools lay one out (program, gzipped man page, docs with a
# copyright file, the shells' completions). Included after app/ and cli/, whose
# targets and files it installs.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME Tilemint)
# All four numbers of project()'s version; CPack's default keeps three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tilemint contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert folders of JPEG photos into Windows icon files")
set(CPACK_PACKAGE_DESCRIPTION
  "Every *.jpg file of a folder tree becomes a Windows .ico file at the same
relative place in an output tree. Each icon holds sixteen images: 256 pixels
at 32 bits per pixel, and 64, 48, 32, 24 and 16 pixels each at 32, 8 and 4
bits per pixel. The picture is fitted to each square by its centred square
(crop) or whole, with transparent margins (shrink).

tilemint-cli converts several files at once, can skip icons that are up to
date, and writes the same bytes whatever the number of threads.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Unpacked, the folder is the program: everything sits at its top, and the
  # text files carry the extension that Windows opens them by.
  install(TARGETS tilemint-cli RUNTIME DESTINATION .)
  if(TARGET Tilemint)
    install(TARGETS Tilemint RUNTIME DESTINATION .)
  endif()
  install(FILES README.md DESTINATION .)
  # README.txt beside it: what a Windows user needs, in plain text with
  # Windows's line ends, opening with UTF-8's byte order mark so that
  # Notepad on every Windows shows its Japanese captions.
  configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY
    NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  # The screenshots that README.md shows, at the same relative place.
  file(GLOB TILEMINT_SCREENSHOTS ${PROJECT_SOURCE_DIR}/docs/*.png)
  install(FILES ${TILEMINT_SCREENSHOTS} DESTINATION docs)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(DIRECTORY samples DESTINATION .)
  # The photos are GPL-2+; the licence's text travels with them. The build
  # host is Debian, which keeps it in base-files.
  install(FILES /usr/share/common-licenses/GPL-2 DESTINATION samples RENAME GPL-2.txt)
  set(CPACK_GENERATOR ZIP)
else()
  set(TILEMINT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tilemint)
  install(TARGETS tilemint-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY samples DESTINATION ${TILEMINT_DOC_DIR}/examples)
  # Where Debian's bash-completion, zsh and fish look for a command's completion.
  install(FILES ${TILEMINT_COMPLETIONS_DIR}/tilemint-cli
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  install(FILES ${TILEMINT_COMPLETIONS_DIR}/_tilemint-cli DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
  install(FILES ${TILEMINT_COMPLETIONS_DIR}/tilemint-cli.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME tilemint)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(TILEMINT_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A packager names themselves here; the default reaches no one (.invalid).
  set(TILEMINT_DEB_MAINTAINER "Tilemint contributors <tilemint@invalid>"
    CACHE STRING "Maintainer field and changelog signature of the .deb")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TILEMINT_DEB_MAINTAINER})
  # dpkg-shlibdeps finds libjpeg62-turbo, liblcms2-2, libstdc++6 and libc6
  # with their lowest versions from the program itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What the man page's examples run beside the program.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, jq")

  # The copyright file in Debian's machine-readable form: the LICENSE text
  # becomes the Expat paragraph, a line of its own per line, "." for a blank.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE TILEMINT_LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  string(FIND "${TILEMINT_LICENSE}" "Permission is hereby granted" permissionAt)
  string(SUBSTRING "${TILEMINT_LICENSE}" ${permissionAt} -1 TILEMINT_LICENSE)
  string(STRIP "${TILEMINT_LICENSE}" TILEMINT_LICENSE)
  string(REPLACE "\n\n" "\n.\n" TILEMINT_LICENSE "${TILEMINT_LICENSE}")
  string(REPLACE "\n" "\n " TILEMINT_LICENSE " ${TILEMINT_LICENSE}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${TILEMINT_DOC_DIR})

  # One changelog entry, for the version packaged; the date follows
  # SOURCE_DATE_EPOCH where it is set.
  string(TIMESTAMP TILEMINT_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)

  # Debian's tools gzip man pages, changelogs and long documents with -9n: no
  # name and no time stamp inside, so that the same file gives the same bytes.
  set(gzipped "")
  foreach(source ${PROJECT_SOURCE_DIR}/docs/tilemint-cli.1 ${PROJECT_SOURCE_DIR}/README.md
      ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
    get_filename_component(name ${source} NAME)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output} COMMAND gzip -9n -c ${source} > ${output} DEPENDS ${source} VERBATIM)
    list(APPEND gzipped ${output})
  endforeach()
  add_custom_target(tilemint-docs ALL DEPENDS ${gzipped})
  list(POP_FRONT gzipped manPage)
  install(FILES ${manPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${gzipped} DESTINATION ${TILEMINT_DOC_DIR})
endif()

include(CPack)
