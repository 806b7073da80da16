# cmake --install: the program, the builder, the history export and the importer, the bundled
# puzzles, and a desktop entry whose launcher starts the program in the
# user's data folder (building Quorbase.mdb there on first use).
include(GNUInstallDirs)

install(TARGETS quorvane quorvane-build quorvane-history RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quorvane-import)
    install(TARGETS quorvane-import quorvane-collection RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The launcher finds the collection relative to itself, so the tree can be
# installed under any prefix (cmake --install --prefix, DESTDIR).
file(RELATIVE_PATH QUORVANE_BIN_TO_COLLECTION
     /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_DATADIR}/quorvane)
install(FILES data/cmate.dat data/SOURCES.md DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)

configure_file(${PROJECT_SOURCE_DIR}/desktop/quorvane-launch.in
               ${PROJECT_BINARY_DIR}/desktop/quorvane-launch @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/desktop/quorvane-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon is drawn separately and may not be there yet.
if(EXISTS ${PROJECT_SOURCE_DIR}/assets/icon.png)
    install(FILES assets/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME quorvane.png)
else()
    message(STATUS "assets/icon.png is missing: the desktop entry is installed without its icon")
endif()
