# Checks that no source file includes from a layer above its own.
#   cmake -DROOT=<source tree> -P cmake/checklayers.cmake
#
# The layers, bottom to top (a folder may include its own files and those of
# any lower layer; folders of one layer stay apart):
#   0  position  toolkit  chess  formats and lines; the seam to the window
#                                system; the rules of chess and the mate solver
#   1  display   store           painter and animation; database and record sets
#   2  scores    import          the score sheet; the puzzle readers and the
#                                importer
#   3  training                  the training session
#   4  app       tools           the windows; the command-line programs
# Tests, benchmarks and fuzz targets sit outside the layers and may include
# anything.
set(layer_position 0)
set(layer_toolkit 0)
set(layer_chess 0)
set(layer_display 1)
set(layer_store 1)
set(layer_scores 2)
set(layer_import 2)
set(layer_training 3)
set(layer_app 4)
set(layer_tools 4)
set(folders position toolkit chess display store scores import training app tools)

if(NOT ROOT)
    message(FATAL_ERROR "checklayers: pass -DROOT=<source tree>")
endif()

set(faults "")
foreach(folder ${folders})
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(source ${sources})
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
            string(REGEX MATCH "^[^/]+" target "${included}")
            if(NOT DEFINED layer_${target} OR target STREQUAL folder)
                continue()
            endif()
            if(layer_${target} GREATER layer_${folder})
                string(APPEND faults "  ${source} includes ${included}: ${target}/ is above ${folder}/\n")
            elseif(layer_${target} EQUAL layer_${folder})
                string(APPEND faults "  ${source} includes ${included}: ${target}/ and ${folder}/ are apart\n")
            endif()
        endforeach()
    endforeach()
endforeach()

# The rooms of app/ (access/, collections/, dialogs/, layout/, statistics/)
# sit below the main window: a room includes its own files and, of the rest
# of app/, only layout/, the designed geometry and fonts every window uses;
# layout/ includes nothing else of app/. A room talks to the window through
# signals and what the window hands it, never by including it, so the
# folders of app/ form no cycle.
set(app_shared_room layout)
file(GLOB app_rooms LIST_DIRECTORIES true RELATIVE ${ROOT}/app ${ROOT}/app/*)
foreach(room ${app_rooms})
    if(NOT IS_DIRECTORY ${ROOT}/app/${room})
        continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/app/${room}/*.h ${ROOT}/app/${room}/*.cpp)
    foreach(source ${sources})
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
            if(included MATCHES "^app/${room}/")
                continue()
            endif()
            if(room STREQUAL app_shared_room)
                string(APPEND faults "  ${source} includes ${included}: app/${room}/ is shared by the rooms and includes none of app/\n")
            elseif(NOT included MATCHES "^app/${app_shared_room}/")
                string(APPEND faults "  ${source} includes ${included}: app/${room}/ is a room of app/\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the layers:\n${faults}")
endif()
message(STATUS "Layers kept: no file includes from a layer above its own")
