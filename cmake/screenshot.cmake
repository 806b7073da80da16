# cmake -DPROGRAM=... -DBUILDER=... -DPUZZLES=.../cmate.dat -DOUTPUT=....png -P screenshot.cmake
# Builds the bundled puzzles into a scratch folder beside OUTPUT, as a first
# start does, and has the program picture its main window there, at twice
# the designed size, with no display.
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(folder ${folder}/screenshot)
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(COPY ${PUZZLES} DESTINATION ${folder})
execute_process(COMMAND ${BUILDER} --new WORKING_DIRECTORY ${folder} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2
                        QUORVANE_SNAPSHOT=${OUTPUT} ${PROGRAM}
                WORKING_DIRECTORY ${folder} TIMEOUT 120 COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${folder})
