# Copies every folder of the game's source folder except the catalogues into the build's game
# folder. file(COPY) leaves files that are already up to date alone.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SRC} ${SRC}/*)
file(MAKE_DIRECTORY ${DST})
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SRC}/${entry} AND NOT entry STREQUAL "catalogue")
    file(COPY ${SRC}/${entry} DESTINATION ${DST})
  endif()
endforeach()
