# Installs the build into a fresh prefix and checks that a desktop finds the program there:
# the executables, the launcher entry and the scalable icon.
# Usage: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

foreach(f bin/Wandeltag bin/wandeltag-cli share/applications/wandeltag.desktop
          share/icons/hicolor/scalable/apps/wandeltag.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(READ "${PREFIX}/share/applications/wandeltag.desktop" entry)
foreach(line "Type=Application" "Exec=Wandeltag" "Icon=wandeltag" "Categories=Utility;"
             "Name[de]=Wandeltag" "Comment[de]=Dateinamen aus dem Änderungsdatum")
  string(FIND "${entry}" "${line}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks '${line}'")
  endif()
endforeach()

file(READ "${PREFIX}/share/icons/hicolor/scalable/apps/wandeltag.svg" icon)
string(FIND "${icon}" "<svg" pos)
if(pos EQUAL -1)
  message(FATAL_ERROR "the icon is no SVG image")
endif()
file(REMOVE_RECURSE "${PREFIX}")
