# cmake --install: the program, the builder, the history export and the importer, the bundled
# puzzles, and a desktop entry whose launcher starts the program in the
# user's data folder (building Quorbase.mdb there on first use).
include(GNUInstallDirs)

install(TARGETS quorvane quorvane-build quorvane-history RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorvane_statistics LIBRARY DESTINATION ${QUORVANE_LIBRARY_DIR})
if(TARGET quorvane-import)
    install(TARGETS quorvane-import quorvane-collection quorvane-mygames RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The launcher finds the collection relative to itself, so the tree can be
# installed under any prefix (cmake --install --prefix, DESTDIR).
file(RELATIVE_PATH QUORVANE_BIN_TO_COLLECTION
     /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_DATADIR}/quorvane)
install(FILES data/cmate.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)
# Where each bundled puzzle comes from: documentation, kept with the rest.
install(FILES data/SOURCES.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)

configure_file(${PROJECT_SOURCE_DIR}/desktop/quorvane-launch.in
               ${PROJECT_BINARY_DIR}/desktop/quorvane-launch @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/desktop/quorvane-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon in the desktop's icon theme, at every size it is drawn and as a
# drawing for the rest.
foreach(size_file "64:icon.png" "128:icon@2x.png" "192:icon@3x.png")
    string(REPLACE ":" ";" size_file "${size_file}")
    list(GET size_file 0 size)
    list(GET size_file 1 file)
    install(FILES assets/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME quorvane.png)
endforeach()
install(FILES assets/quorvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The Debian package, its metadata and the manual pages.
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
