# Runs the player on a copy of the bundled game whose settings file nests a setting 20,000
# levels deep, under a 512 MB address-space limit: the start-up must go on with one line naming
# the refused file. Arguments: -DPLAYER=... -DGAME=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(COPY ${GAME}/ DESTINATION ${WORK}/game)
string(REPEAT "<a>" 20000 open)
string(REPEAT "</a>" 20000 close)
file(WRITE ${WORK}/game/xml/system.xml "<system><skin>${open}${close}</skin></system>\n")
execute_process(
  COMMAND sh -c "ulimit -v 524288 && exec \"$0\" --headless --game \"$1\" --frames 5 --save-dir \"$2\""
          ${PLAYER} ${WORK}/game ${WORK}/saves
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the player ended with ${status}:\n${err}")
endif()
string(REGEX MATCHALL "nested deeper than 256 levels" deep "${err}")
list(LENGTH deep lines)
if(NOT lines EQUAL 1 OR NOT err MATCHES "settings file \"xml/system.xml\" is not well-formed markup \\(elements nested")
  message(FATAL_ERROR "expected one line naming xml/system.xml, got:\n${err}")
endif()
