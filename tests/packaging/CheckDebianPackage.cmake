# Builds the Debian package from the build tree, unpacks it into a fresh root and checks it
# the way a Debian desktop uses it: the files where the menu, the icon theme, AppStream,
# man and bash-completion look for them, the validators of those formats, the control
# fields, and lintian.
# Usage: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=...
#              -DSUPPORT_EMAIL=... -DWEB_PAGE=...
#              -P CheckDebianPackage.cmake

# Runs a command and fails the test with its output when it does not end with 0.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_error "${err}" PARENT_SCOPE)
endfunction()

function(expect_contains text part what)
  string(FIND "${text}" "${part}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "${what} lacks '${part}'")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run("cpack" "${CMAKE_CPACK_COMMAND}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
run("dpkg --print-architecture" dpkg --print-architecture)
string(STRIP "${run_output}" arch)
set(deb "${WORK_DIR}/wandeltag_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${WORK_DIR}/*.deb")
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

# Control fields: names from the About box settings, dependencies read off the binaries.
run("dpkg-deb -f" dpkg-deb -f "${deb}" Package Version Maintainer Homepage Depends)
set(control "${run_output}")
foreach(line "Package: wandeltag" "Version: ${VERSION}" "<${SUPPORT_EMAIL}>"
             "Homepage: ${WEB_PAGE}" "libc6 (>= " "libqt6widgets6 (>= ")
  expect_contains("${control}" "${line}" "the control file")
endforeach()

# Everything below /usr, nothing in /usr/local.
run("dpkg-deb -c" dpkg-deb -c "${deb}")
string(REGEX MATCHALL "[^ \n]+\n" entries "${run_output}")
foreach(entry ${entries})
  string(STRIP "${entry}" entry)
  if(NOT entry MATCHES "^\\./(usr/)?$" AND (NOT entry MATCHES "^\\./usr/" OR entry MATCHES "^\\./usr/local"))
    message(FATAL_ERROR "package file outside /usr: ${entry}")
  endif()
endforeach()

set(root "${WORK_DIR}/root")
run("dpkg -x" dpkg -x "${deb}" "${root}")
set(share "${root}/usr/share")
set(png_sizes 16 22 24 32 48 64 128 256)
set(expected usr/bin/Wandeltag usr/bin/wandeltag-cli
    usr/share/applications/wandeltag.desktop
    usr/share/icons/hicolor/scalable/apps/wandeltag.svg
    usr/share/man/man1/wandeltag-cli.1.gz usr/share/man/de/man1/wandeltag-cli.1.gz
    usr/share/man/man1/Wandeltag.1.gz usr/share/man/de/man1/Wandeltag.1.gz
    usr/share/bash-completion/completions/wandeltag-cli
    usr/share/doc/wandeltag/copyright usr/share/doc/wandeltag/changelog.gz)
foreach(size ${png_sizes})
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/wandeltag.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "not in the package: ${f}")
  endif()
endforeach()

# Each PNG has the size of its folder (width and height are bytes 16 to 23 of the file).
foreach(size ${png_sizes})
  file(READ "${share}/icons/hicolor/${size}x${size}/apps/wandeltag.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 magic)
  string(SUBSTRING "${header}" 32 16 dimensions)
  math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" hex_size "${hex_size}")
  string(LENGTH "${hex_size}" n)
  math(EXPR pad "8 - ${n}")
  string(REPEAT "0" ${pad} zeros)
  string(TOLOWER "${zeros}${hex_size}${zeros}${hex_size}" want)
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL want)
    message(FATAL_ERROR "${size}x${size}/apps/wandeltag.png is no ${size}x${size} PNG: ${header}")
  endif()
endforeach()

# The desktop entry: valid, and its program and icon are in the package.
set(desktop "${share}/applications/wandeltag.desktop")
run("desktop-file-validate" desktop-file-validate "${desktop}")
if(NOT run_output STREQUAL "" OR NOT run_error STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate:\n${run_output}${run_error}")
endif()
file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT EXISTS "${root}/usr/bin/${exec}" OR NOT EXISTS "${share}/icons/hicolor/scalable/apps/${icon}.svg"
   OR NOT EXISTS "${share}/icons/hicolor/48x48/apps/${icon}.png")
  message(FATAL_ERROR "the desktop entry names '${exec}' and icon '${icon}', which the package lacks")
endif()

# AppStream: one metadata file, valid alone and together with the desktop entry, with the
# German texts beside the English ones.
file(GLOB metainfo "${share}/metainfo/*.metainfo.xml")
list(LENGTH metainfo n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one AppStream file in usr/share/metainfo, found: ${metainfo}")
endif()
run("appstreamcli validate" appstreamcli validate --no-net "${metainfo}")
run("appstreamcli validate-tree" appstreamcli validate-tree --no-net "${root}")
file(READ "${metainfo}" appstream)
foreach(part "<summary xml:lang=\"de\">" "<p xml:lang=\"de\">" "<launchable type=\"desktop-id\">wandeltag.desktop<"
             "<url type=\"homepage\">${WEB_PAGE}<" "<screenshot type=\"default\">")
  expect_contains("${appstream}" "${part}" "the AppStream file")
endforeach()

# The screenshots it names are the ones kept with the sources for the web page.
string(REGEX MATCHALL "<image>[^<]*</image>" images "${appstream}")
if(NOT images)
  message(FATAL_ERROR "the AppStream file names no screenshot")
endif()
foreach(image ${images})
  string(REGEX REPLACE "^<image>${WEB_PAGE}/?screenshots/([^<]+)</image>$" "\\1" name "${image}")
  file(READ "${SOURCE_DIR}/packaging/screenshots/${name}" magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${image}: no PNG packaging/screenshots/${name}")
  endif()
endforeach()

# man finds both languages of both pages in the unpacked tree.
foreach(page wandeltag-cli Wandeltag)
  run("man -w ${page}" ${CMAKE_COMMAND} -E env MANPATH=${share}/man LC_ALL=C.UTF-8 LANGUAGE=
      man -w ${page})
  string(STRIP "${run_output}" found)
  if(NOT found STREQUAL "${share}/man/man1/${page}.1.gz")
    message(FATAL_ERROR "man -w ${page} found '${found}'")
  endif()
  run("man -L de -w ${page}" ${CMAKE_COMMAND} -E env MANPATH=${share}/man LC_ALL=C.UTF-8 LANGUAGE=
      man -L de -w ${page})
  string(STRIP "${run_output}" found)
  if(NOT found STREQUAL "${share}/man/de/man1/${page}.1.gz")
    message(FATAL_ERROR "man -L de -w ${page} found '${found}'")
  endif()
endforeach()

# Every page renders without a single groff warning, through man and through plain groff,
# and has its sections in its language.
run("wandeltag-cli --help" "${root}/usr/bin/wandeltag-cli" --help)
set(help "${run_output}")
string(REGEX MATCHALL "--[a-z][a-z-]*" help_options "${help}")
list(REMOVE_DUPLICATES help_options)
set(sections_en NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
set(sections_de BEZEICHNUNG ÜBERSICHT BESCHREIBUNG OPTIONEN RÜCKGABEWERT DATEIEN BEISPIELE "SIEHE AUCH")
foreach(lang en de)
  if(lang STREQUAL "en")
    set(dir "${share}/man/man1")
  else()
    set(dir "${share}/man/de/man1")
  endif()
  foreach(page wandeltag-cli Wandeltag)
    set(file "${dir}/${page}.1.gz")
    run("man -l ${file}" ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
        man --warnings -E UTF-8 -l "${file}")
    if(NOT run_error STREQUAL "")
      message(FATAL_ERROR "man -l ${file} warns:\n${run_error}")
    endif()
    run("groff ${file}" gzip -dc "${file}" COMMAND groff -ww -man -Tutf8 -P-cbou)
    if(NOT run_error STREQUAL "")
      message(FATAL_ERROR "groff -ww warns on ${file}:\n${run_error}")
    endif()
    set(text "${run_output}")
    expect_contains("${text}" "Wandeltag ${VERSION}" "${file}")
    if(page STREQUAL "wandeltag-cli")
      foreach(section ${sections_${lang}})
        expect_contains("${text}" "\n${section}\n" "${file}")
      endforeach()
      # Every option of the help has an entry of its own (searched in the source, where no
      # line break or hyphenation can split it): a .TP paragraph headed by the option.
      run("gzip -dc" gzip -dc "${file}")
      foreach(option ${help_options})
        string(REPLACE "-" "\\-" roff_option "${option}")
        set(entry_found FALSE)
        foreach(head ".B ${roff_option}\n" ".BI ${roff_option} " ".BR ${roff_option} ")
          string(FIND "${run_output}" "\n.TP\n${head}" pos)
          if(NOT pos EQUAL -1)
            set(entry_found TRUE)
          endif()
        endforeach()
        if(NOT entry_found)
          message(FATAL_ERROR "${file} has no entry for ${option}, an option of --help")
        endif()
      endforeach()
      foreach(command ".BI rename \"" ".BI set\\-date \"" ".B correction \\(dq")
        expect_contains("${run_output}" "${command}" "${file} (a command)")
      endforeach()
    endif()
  endforeach()
endforeach()

# bash-completion loads the completion from the unpacked tree on demand.
set(bash_completion /usr/share/bash-completion/bash_completion)
if(NOT EXISTS "${bash_completion}")
  message(FATAL_ERROR "${bash_completion} is missing (Debian package bash-completion)")
endif()
run("loading the completion" ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${share}
    bash -c "source ${bash_completion} && __load_completion wandeltag-cli && complete -p wandeltag-cli")
expect_contains("${run_output}" "-F _wandeltag_cli" "the completion bash-completion loaded")

# lintian: no error. Its warnings and notes are shown in the test's output.
execute_process(COMMAND lintian --fail-on error --tag-display-limit 0 "${deb}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian failed (${rc}):\n${out}\n${err}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
