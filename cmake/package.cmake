# The Debian package (cpack -G DEB in the build folder, or scripts/package):
# what cmake --install puts under /usr, stripped, plus the changelog and the
# AppStream releases, both made here from NEWS, and the manual pages,
# compressed as Debian keeps them. CPack rather than debian/ with
# dpkg-buildpackage: the package is made from the build the tests ran on,
# without compiling it again, and its files are the install rules' files.
include(GNUInstallDirs)

set(QUORVANE_MAINTAINER "Quorvane developers <quorvane@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
# AppStream wants the screenshot as a web address, which software centres
# fetch; the picture itself is made by the build (below) and installed with
# the package, to be published at that address.
set(QUORVANE_SCREENSHOT_URL "https://quorvane.example.org/screenshots/${PROJECT_VERSION}/main.png"
    CACHE STRING "Web address at which the screenshot of the main window is published")
set(QUORVANE_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/desktop/quorvane.metainfo.xml.in)

# --- NEWS: the releases, newest first --------------------------------------
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS news_lines)
set(releases "")        # "version date" of each release, in order
set(release_count 0)
foreach(line IN LISTS news_lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    elseif(line MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+) ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        math(EXPR release_count "${release_count} + 1")
        set(r ${release_count})
        set(release_${r}_version ${CMAKE_MATCH_1})
        set(release_${r}_date ${CMAKE_MATCH_2})
        set(release_${r}_changes 0)
    elseif(release_count GREATER 0 AND line MATCHES "^- (.*)$")
        math(EXPR c "${release_${r}_changes} + 1")
        set(release_${r}_changes ${c})
        set(release_${r}_change_${c} "${CMAKE_MATCH_1}")
    elseif(release_count GREATER 0 AND release_${r}_changes GREATER 0 AND line MATCHES "^  +(.*)$")
        string(APPEND release_${r}_change_${c} " ${CMAKE_MATCH_1}")
    else()
        message(FATAL_ERROR "NEWS: cannot read the line \"${line}\"")
    endif()
endforeach()
if(release_count EQUAL 0 OR NOT release_1_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "NEWS names ${release_1_version} first, the project is ${PROJECT_VERSION}")
endif()

# The Debian changelog, gzip -9n as the policy asks. The package is native:
# its version is the program's.
set(changelog "")
set(releases_xml "")
foreach(r RANGE 1 ${release_count})
    execute_process(COMMAND date -u -R -d "${release_${r}_date} 12:00:00"
                    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND changelog "quorvane (${release_${r}_version}) unstable; urgency=medium\n\n")
    string(APPEND releases_xml
           "    <release version=\"${release_${r}_version}\" date=\"${release_${r}_date}\">\n"
           "      <description>\n        <ul>\n")
    foreach(c RANGE 1 ${release_${r}_changes})
        set(change "${release_${r}_change_${c}}")
        # Wrapped at 72 columns behind the changelog's "  * ".
        # (A semicolon would split a CMake list: it travels as a stand-in.)
        string(REPLACE ";" "<semicolon>" words "${change}")
        string(REPLACE " " ";" words "${words}")
        set(wrapped "  *")
        set(width 3)
        foreach(word IN LISTS words)
            string(LENGTH "${word}" length)
            math(EXPR after "${width} + 1 + ${length}")
            if(after GREATER 72)
                string(APPEND wrapped "\n    ${word}")
                math(EXPR width "4 + ${length}")
            else()
                string(APPEND wrapped " ${word}")
                set(width ${after})
            endif()
        endforeach()
        string(REPLACE "<semicolon>" ";" wrapped "${wrapped}")
        string(APPEND changelog "${wrapped}\n")
        string(REPLACE "&" "&amp;" change "${change}")
        string(REPLACE "<" "&lt;" change "${change}")
        string(REPLACE ">" "&gt;" change "${change}")
        string(APPEND releases_xml "          <li>${change}</li>\n")
    endforeach()
    string(APPEND changelog "\n -- ${QUORVANE_MAINTAINER}  ${stamp}\n\n")
    string(APPEND releases_xml "        </ul>\n      </description>\n    </release>\n")
endforeach()
string(STRIP "${changelog}" changelog)
file(WRITE ${QUORVANE_PACKAGING_DIR}/changelog "${changelog}\n")

# --- AppStream metadata -----------------------------------------------------
string(STRIP "${releases_xml}" QUORVANE_RELEASES)
configure_file(${PROJECT_SOURCE_DIR}/desktop/quorvane.metainfo.xml.in
               ${QUORVANE_PACKAGING_DIR}/quorvane.metainfo.xml @ONLY)
install(FILES ${QUORVANE_PACKAGING_DIR}/quorvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Manual pages -----------------------------------------------------------
set(QUORVANE_MAN_PAGES quorvane quorvane-build quorvane-launch)
if(TARGET quorvane-import)
    list(APPEND QUORVANE_MAN_PAGES quorvane-import quorvane-collection quorvane-mygames)
endif()
if(TARGET quorvane-history)
    list(APPEND QUORVANE_MAN_PAGES quorvane-history)
endif()
# Headed with the version and the date of the newest release.
set(QUORVANE_RELEASE_DATE ${release_1_date})
foreach(page IN LISTS QUORVANE_MAN_PAGES)
    set(source ${QUORVANE_PACKAGING_DIR}/man/${page}.1)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1 ${source} @ONLY)
    set(compressed ${QUORVANE_PACKAGING_DIR}/${page}.1.gz)
    execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# --- Screenshot -------------------------------------------------------------
# The main window on the bundled puzzles, at twice the designed size, made by
# the program itself in a scratch folder (QUORVANE_SNAPSHOT). Made on demand,
# not with every build: cmake --build build --target quorvane-screenshot.
set(QUORVANE_SCREENSHOT ${QUORVANE_PACKAGING_DIR}/screenshot-main.png)
add_custom_command(
    OUTPUT ${QUORVANE_SCREENSHOT}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quorvane> -DBUILDER=$<TARGET_FILE:quorvane-build>
            -DPUZZLES=${PROJECT_SOURCE_DIR}/data/cmate.dat -DOUTPUT=${QUORVANE_SCREENSHOT}
            -P ${CMAKE_CURRENT_LIST_DIR}/screenshot.cmake
    DEPENDS quorvane quorvane-build ${PROJECT_SOURCE_DIR}/data/cmate.dat ${CMAKE_CURRENT_LIST_DIR}/screenshot.cmake
    COMMENT "Screenshot of the main window"
    VERBATIM)
add_custom_target(quorvane-screenshot DEPENDS ${QUORVANE_SCREENSHOT})
install(FILES ${QUORVANE_SCREENSHOT} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/screenshots
        RENAME main.png OPTIONAL)

# --- Changelog and copyright ------------------------------------------------
execute_process(COMMAND gzip -9n -c ${QUORVANE_PACKAGING_DIR}/changelog
                OUTPUT_FILE ${QUORVANE_PACKAGING_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${QUORVANE_PACKAGING_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/desktop/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)

# --- The package ------------------------------------------------------------
# The package is made from what is built already (scripts/package builds
# it first), not after another pass over every target.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess training on checkmate puzzles")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane drills you on checkmate puzzles from real games, ten to a book,
fifteen books: click the square to which white should move, watch your
move and black's reply slide across the board, and go on until check mate.
Misses are recorded at once, a score grid shows the mark of every test,
and Reset starts over. Collections of your own can be made from PGN files
or the public puzzle database, each line proved the one shortest mate, and
from your own games, every mate in them found, played or missed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Education rather than games: games belong in /usr/games, and the
# trainer and its tools are in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
