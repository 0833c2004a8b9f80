# Tests that run whole programs.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  # The real window path: an SDL window on a virtual X display, with one screenshot. The X11,
  # D-Bus and driver libraries keep allocations for the life of the process, so leak checking is
  # off for this one run (memory errors still fail it).
  add_test(NAME window_under_xvfb
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
            ${XVFB_RUN} -a -s "-screen 0 1280x800x24"
            $<TARGET_FILE:vintrel> --windowed --game ${CMAKE_SOURCE_DIR}/tests/fixtures/scene --frames 20
            --screenshot ${CMAKE_BINARY_DIR}/window-screenshot.png)
  set_tests_properties(window_under_xvfb PROPERTIES TIMEOUT 120)
  add_test(NAME window_screenshot_written
    COMMAND ${CMAKE_COMMAND} -E cat ${CMAKE_BINARY_DIR}/window-screenshot.png)
  set_tests_properties(window_screenshot_written PROPERTIES DEPENDS window_under_xvfb)
endif()

# The player finds its game without --game: beside the executable in the build tree, in the
# installed data folder after `cmake --install`, and says where it looked when there is none.
add_test(NAME default_game_folder
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPLAYER=$<TARGET_FILE:vintrel>
          -DWORK=${CMAKE_BINARY_DIR}/default-game-check
          -P ${CMAKE_SOURCE_DIR}/tests/default_game_folder.cmake)
set_tests_properties(default_game_folder PROPERTIES TIMEOUT 300)

# The voice line registry adds up, and the bundled game's dialogue lines warn of exactly the one
# line that names a gap on purpose.
if(TARGET vintrel-gen-voices)
  add_test(NAME voice_registry_and_game_lines
    COMMAND vintrel-gen-voices --check
            ${CMAKE_SOURCE_DIR}/game/catalogue/voices.txt,${CMAKE_SOURCE_DIR}/game/catalogue/voices-game.txt
            ${CMAKE_SOURCE_DIR}/game/xml)
  set_tests_properties(voice_registry_and_game_lines PROPERTIES PASS_REGULAR_EXPRESSION
    "^vintrel-gen-voices: warning: xml/Barra.xml:[0-9]+: \"voice/BarraVoice.alb:Barra0008\" names no registered line\nvintrel-gen-voices: voices.txt: 57 libraries, 106 prefixes, 3570 lines\nvintrel-gen-voices: voices-game.txt: 1 libraries, 1 prefixes, 12 lines\nvintrel-gen-voices: [0-9]+ lines spoken by the data, 1 warning\n$")
endif()
if(TARGET vintrel-gen-voices)
  # Each row that does not add up fails the run with its line.
  add_test(NAME voice_registry_refuses_bad_rows
    COMMAND vintrel-gen-voices --check ${CMAKE_SOURCE_DIR}/tests/fixtures/voices/bad-registry.txt
            ${CMAKE_SOURCE_DIR}/tests/fixtures/voices/xml)
  set_tests_properties(voice_registry_refuses_bad_rows PROPERTIES WILL_FAIL TRUE)
  add_test(NAME voice_registry_names_the_bad_rows
    COMMAND vintrel-gen-voices --check ${CMAKE_SOURCE_DIR}/tests/fixtures/voices/bad-registry.txt
            ${CMAKE_SOURCE_DIR}/tests/fixtures/voices/xml)
  set_tests_properties(voice_registry_names_the_bad_rows PROPERTIES PASS_REGULAR_EXPRESSION
    "bad-registry.txt:2: the numbers of A give 5 lines, not 6\n.*bad-registry.txt:3: the key B0001 stands twice.*bad-registry.txt:4: the prefix A lies in voice/AVoice.alb and in voice/BVoice.alb.*bad-registry.txt:5: the numbers \"12-0014\" are neither")
endif()

# A settings file nested 20,000 deep, read at start under an address-space limit. The sanitizers
# reserve more address space than any such limit allows, so the sanitizer build leaves it out.
if(NOT VINTREL_SANITIZE)
  add_test(NAME deep_settings_file_under_memory_limit
    COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vintrel> -DGAME=${CMAKE_BINARY_DIR}/game
            -DWORK=${CMAKE_BINARY_DIR}/deep-settings-run -P ${CMAKE_SOURCE_DIR}/tests/deep_settings_run.cmake)
  set_tests_properties(deep_settings_file_under_memory_limit PROPERTIES TIMEOUT 60)
endif()
