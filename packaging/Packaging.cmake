# What a Linux desktop expects besides the programs: manual pages, bash completion, PNG
# icons, AppStream metadata, and the Debian package that carries all of it
# (`cpack -G DEB` in the build directory).

# Manual pages and the Debian changelog are gzipped at build time, as Debian installs them.
find_program(WANDELTAG_GZIP gzip REQUIRED)
set(WANDELTAG_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
set(WANDELTAG_PACKAGE_FILES)

# Configures a template into the build tree, gzips it (-n: no name or time stamp, so the
# bytes depend on the content alone) and installs the .gz.
function(wandeltag_install_gzipped template name destination)
  configure_file(${template} ${WANDELTAG_GENERATED_DIR}/${name} @ONLY)
  add_custom_command(OUTPUT ${WANDELTAG_GENERATED_DIR}/${name}.gz
    COMMAND ${WANDELTAG_GZIP} -9nc ${WANDELTAG_GENERATED_DIR}/${name}
            > ${WANDELTAG_GENERATED_DIR}/${name}.gz
    DEPENDS ${WANDELTAG_GENERATED_DIR}/${name} ${template}
    COMMENT "Compressing ${name}")
  install(FILES ${WANDELTAG_GENERATED_DIR}/${name}.gz DESTINATION ${destination})
  set(WANDELTAG_PACKAGE_FILES ${WANDELTAG_PACKAGE_FILES} ${WANDELTAG_GENERATED_DIR}/${name}.gz
      PARENT_SCOPE)
endfunction()

# The command line: wandeltag-cli(1) in English and German, and its bash completion.
file(MAKE_DIRECTORY ${WANDELTAG_GENERATED_DIR}/man/de)
wandeltag_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/wandeltag-cli.1.in
                          man/wandeltag-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)
wandeltag_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/de/wandeltag-cli.1.in
                          man/de/wandeltag-cli.1 ${CMAKE_INSTALL_MANDIR}/de/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/wandeltag-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(WANDELTAG_BUILD_GUI)
  # The desktop program's manual page, so that `man Wandeltag` finds something too.
  wandeltag_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/Wandeltag.1.in
                            man/Wandeltag.1 ${CMAKE_INSTALL_MANDIR}/man1)
  wandeltag_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/de/Wandeltag.1.in
                            man/de/Wandeltag.1 ${CMAKE_INSTALL_MANDIR}/de/man1)

  # PNG icons for the menus and panels that take no SVG, rendered from the one SVG.
  find_program(WANDELTAG_RSVG_CONVERT rsvg-convert)
  if(WANDELTAG_RSVG_CONVERT)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${WANDELTAG_GENERATED_DIR}/icons/${size}x${size}/wandeltag.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${WANDELTAG_GENERATED_DIR}/icons/${size}x${size}
        COMMAND ${WANDELTAG_RSVG_CONVERT} -w ${size} -h ${size}
                -o ${png} ${CMAKE_CURRENT_SOURCE_DIR}/res/wandeltag.svg
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/wandeltag.svg
        COMMENT "Rendering the ${size}x${size} icon")
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
      list(APPEND WANDELTAG_PACKAGE_FILES ${png})
    endforeach()
  else()
    message(WARNING "rsvg-convert (Debian: librsvg2-bin) not found: no PNG icons are installed")
  endif()

  # AppStream metadata. Its ID is the reversed host of the web page plus the program's
  # name (https://www.example.org/... gives org.example.wandeltag), as AppStream wants
  # a reverse-DNS ID; the screenshots are expected on that web page, under screenshots/.
  string(REGEX REPLACE "^[a-z]+://(www\\.)?([^/:]+).*$" "\\2" host "${WANDELTAG_WEB_PAGE}")
  string(REPLACE "." ";" host_parts "${host}")
  list(REVERSE host_parts)
  list(JOIN host_parts "." reversed_host)
  set(WANDELTAG_APPSTREAM_ID "${reversed_host}.wandeltag")
  set(WANDELTAG_SCREENSHOT_URL "${WANDELTAG_WEB_PAGE}")
  if(NOT WANDELTAG_SCREENSHOT_URL MATCHES "/$")
    string(APPEND WANDELTAG_SCREENSHOT_URL "/")
  endif()
  string(APPEND WANDELTAG_SCREENSHOT_URL "screenshots/")
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/wandeltag.metainfo.xml.in
                 ${WANDELTAG_GENERATED_DIR}/${WANDELTAG_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${WANDELTAG_GENERATED_DIR}/${WANDELTAG_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  include(${CMAKE_CURRENT_LIST_DIR}/CPackDeb.cmake)
endif()

add_custom_target(wandeltag_package_files ALL DEPENDS ${WANDELTAG_PACKAGE_FILES})
