# What `cmake --install` puts in place besides the programs, and the Debian
# package that `cpack -G DEB` (or `make package`) makes of it:
# lexara_VERSION-RELEASE_ARCH.deb. Debian's triggers refresh the MIME, desktop
# and icon caches, so the package needs no scripts of its own.
include(GNUInstallDirs)

set(LEXARA_MAINTAINER "Lexara Developers <lexara-devel@example.org>"
    CACHE STRING "Maintainer of the package and its changelog, as \"Name <address>\"")
set(LEXARA_HOMEPAGE "https://lexara.example.org/"
    CACHE STRING "Home page named by the package and the AppStream data")
set(LEXARA_SCREENSHOT_BASE_URL ""
    CACHE STRING "URL that serves the source tree (doc/images/...); empty: the home page")
set(LEXARA_APPSTREAM_ID "org.example.lexara"
    CACHE STRING "AppStream component ID: the reverse domain name of the home page")
set(LEXARA_DEB_RELEASE 1 CACHE STRING "Debian revision of the package")
set(LEXARA_DEB_ITP "" CACHE STRING "Number of the ITP bug that the first upload to Debian closes")
# The date of this version, as the AppStream data and the changelog write it.
set(LEXARA_RELEASE_DATE 2026-12-19)
set(LEXARA_RELEASE_DATE_RFC2822 "Sat, 19 Dec 2026 00:00:00 +0000")

if(LEXARA_SCREENSHOT_BASE_URL)
  set(url_base "${LEXARA_SCREENSHOT_BASE_URL}")
else()
  set(url_base "${LEXARA_HOMEPAGE}")
endif()
string(REGEX REPLACE "/+$" "" url_base "${url_base}")
set(LEXARA_SCREENSHOT_URL "${url_base}/doc/images/lexara-window.png")

# The files made in the build folder: the manual pages and the changelog
# compressed as Debian wants them (gzip -9, no name, no time stamp, so that
# two builds give the same bytes), the AppStream data and the README as HTML.
set(LEXARA_PKG_DIR ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${LEXARA_PKG_DIR})
find_program(LEXARA_GZIP gzip REQUIRED)
set(LEXARA_PKG_OUTPUTS)
function(lexara_gzip source name)
  set(out ${LEXARA_PKG_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${LEXARA_PKG_DIR}/${name}
    COMMAND ${LEXARA_GZIP} -9nf ${LEXARA_PKG_DIR}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(LEXARA_PKG_OUTPUTS ${LEXARA_PKG_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()

lexara_gzip(${PROJECT_SOURCE_DIR}/doc/lexara-cli.1 lexara-cli.1)
if(LEXARA_GUI)
  lexara_gzip(${PROJECT_SOURCE_DIR}/doc/lexara.1 lexara.1)
endif()
if(LEXARA_DEB_ITP)
  set(LEXARA_DEB_CLOSES_NOTE " (Closes: #${LEXARA_DEB_ITP})")
else()
  set(LEXARA_DEB_CLOSES_NOTE "")
endif()
configure_file(packaging/changelog.in ${LEXARA_PKG_DIR}/changelog.Debian.in @ONLY)
lexara_gzip(${LEXARA_PKG_DIR}/changelog.Debian.in changelog.Debian)

set(LEXARA_METAINFO ${LEXARA_PKG_DIR}/${LEXARA_APPSTREAM_ID}.metainfo.xml)
configure_file(data/lexara.metainfo.xml.in ${LEXARA_METAINFO} @ONLY)

# The README as an HTML page, through Debian's cmark-gfm (for the tables).
find_program(LEXARA_CMARK_GFM cmark-gfm)
set(LEXARA_README_HTML ${LEXARA_PKG_DIR}/README.html)
if(LEXARA_CMARK_GFM)
  add_custom_command(
    OUTPUT ${LEXARA_README_HTML}
    COMMAND ${CMAKE_COMMAND} -DCMARK_GFM=${LEXARA_CMARK_GFM} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
            -DOUTPUT=${LEXARA_README_HTML} -P ${PROJECT_SOURCE_DIR}/cmake/readme-html.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/readme-html.cmake
    COMMENT "Writing README.html"
    VERBATIM)
  list(APPEND LEXARA_PKG_OUTPUTS ${LEXARA_README_HTML})
else()
  message(WARNING "cmark-gfm is missing (scripts/install-deps.sh installs it): "
                  "no README.html is installed")
endif()
add_custom_target(lexara_package_files ALL DEPENDS ${LEXARA_PKG_OUTPUTS})

set(LEXARA_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lexara)
install(TARGETS lexara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LEXARA_PKG_DIR}/lexara-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A first upload to Debian closes its ITP bug; a package built outside the
# archive has none to close, and says so to lintian.
if(NOT LEXARA_DEB_ITP)
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME lexara)
endif()
install(FILES packaging/copyright ${LEXARA_PKG_DIR}/changelog.Debian.gz README.md
        DESTINATION ${LEXARA_DOCDIR})
if(LEXARA_CMARK_GFM)
  install(FILES ${LEXARA_README_HTML} DESTINATION ${LEXARA_DOCDIR})
  # The pictures the README shows, where its links find them.
  install(FILES doc/images/lexara.png doc/images/lexara-found-in.png
          DESTINATION ${LEXARA_DOCDIR}/images)
endif()

# With the window: its manual page, a launcher, its icons, the file type of
# word base entry files (so that a file manager opens a ".DIC" with Lexara)
# and what software centres show.
if(LEXARA_GUI)
  install(FILES ${LEXARA_PKG_DIR}/lexara.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES data/lexara.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES data/lexara.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  # Rendered once from lexara.svg: rsvg-convert -w N -h N data/lexara.svg -o data/icons/lexara-N.png
  foreach(size 16 32 48 64 128 256)
    install(FILES data/icons/lexara-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
            RENAME lexara.png)
  endforeach()
  install(FILES data/lexara-mime.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
  install(FILES ${LEXARA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

set(CPACK_PACKAGE_NAME lexara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LEXARA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LEXARA_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LEXARA_HOMEPAGE}")
# The libraries the programs link come from dpkg-shlibdeps. The window also
# needs what Qt loads at run time: the platform plugins (xcb, wayland) and
# the SVG plugins that draw its icons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(LEXARA_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bilingual desktop dictionary with editable word bases")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
      "Lexara finds a typed word, the nearest following headword, or the base form\n"
      "of an inflected English word in a dictionary on disk, and shows its entry as\n"
      "formatted HTML. Several dictionaries live side by side, each with its own\n"
      "alphabet and fonts. Entries are added, edited and deleted in place, merged\n"
      "from pasted text, and saved compactly.\n"
      "\n"
      "The package holds the window (lexara, Qt 6) and lexara-cli, a command-line\n"
      "front end that looks words up, edits entries, and imports dictd, StarDict\n"
      "and tab-separated dictionaries.")
else()
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bilingual dictionary with editable word bases (command line)")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
      "Lexara finds a typed word, the nearest following headword, or the base form\n"
      "of an inflected English word in a dictionary on disk, and prints its entry.\n"
      "Entries are added, edited and deleted in place, and saved compactly.\n"
      "\n"
      "This build holds only lexara-cli, the command-line front end: it looks\n"
      "words up, edits entries, and imports dictd, StarDict and tab-separated\n"
      "dictionaries.")
endif()
include(CPack)

# What the package is to hold, for the package test (tests/packaging/).
string(CONCAT facts
  "version=${PROJECT_VERSION}-${LEXARA_DEB_RELEASE}\n"
  "maintainer=${LEXARA_MAINTAINER}\n"
  "homepage=${LEXARA_HOMEPAGE}\n"
  "appstream_id=${LEXARA_APPSTREAM_ID}\n"
  "itp=${LEXARA_DEB_ITP}\n"
  "gui=$<BOOL:${LEXARA_GUI}>\n"
  "readme_html=$<BOOL:${LEXARA_CMARK_GFM}>\n")
file(GENERATE OUTPUT ${LEXARA_PKG_DIR}/package-facts.txt CONTENT "${facts}")
