# Runs the player without --game three ways. Expects BUILD, PLAYER and WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/saves ${WORK}/lonely)

function(run_player exe expect_rc label)
  execute_process(COMMAND ${exe} --headless --frames 5 --log error --save-dir ${WORK}/saves
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc STREQUAL "${expect_rc}")
    message(FATAL_ERROR "${label}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

# Build tree: build/vintrel beside build/game.
run_player(${PLAYER} 0 "build tree")

# Installed: P/bin/vintrel finds P/share/vintrel/game.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()
foreach(f bin/vintrel bin/vintrel-alb share/vintrel/game/xml/global.xml)
  if(NOT EXISTS ${WORK}/prefix/${f})
    message(FATAL_ERROR "install lacks ${f}")
  endif()
endforeach()
run_player(${WORK}/prefix/bin/vintrel 0 "installed")

# No game anywhere: one line naming where it looked, exit 1.
file(COPY ${PLAYER} DESTINATION ${WORK}/lonely)
get_filename_component(name ${PLAYER} NAME)
run_player(${WORK}/lonely/${name} 1 "no game")
if(NOT last_err MATCHES "no game found in [^\n]*lonely/game and [^\n]*share/vintrel/game")
  message(FATAL_ERROR "no game: unexpected message: ${last_err}")
endif()
file(REMOVE_RECURSE ${WORK})
