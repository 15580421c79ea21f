# Desktop integration: the launcher entry and the program icon in the standard places.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/wandeltag.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/wandeltag.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
