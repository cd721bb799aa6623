# Each library of the tree is one folder. Its headers are seen under the
# folder's name ("kern/klok.h", "venster/overlay.h") through an include root of
# the library's own, which holds only a link to that folder: a part sees the
# headers of the libraries it links and no others, so a file of the service
# that includes a header of the widget does not build.
#
# A folder's private headers lie in its subfolder "prive": its own sources
# include them as "prive/x.h", and the root then holds a folder of links to
# the other headers (and subfolders), so no library that links it sees them.
function(tervalo_include_wortel doel voorvoegsel)
  set(wortel ${PROJECT_BINARY_DIR}/include/${doel})
  file(MAKE_DIRECTORY ${wortel})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/prive)
    if(IS_SYMLINK ${wortel}/${voorvoegsel})
      file(REMOVE ${wortel}/${voorvoegsel})
    else()
      file(REMOVE_RECURSE ${wortel}/${voorvoegsel})
    endif()
    file(MAKE_DIRECTORY ${wortel}/${voorvoegsel})
    file(GLOB openbaar CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(naam ${openbaar})
      if(naam STREQUAL "prive")
        continue()
      endif()
      if(naam MATCHES "\\.h$" OR IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${naam})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${naam} ${wortel}/${voorvoegsel}/${naam} SYMBOLIC)
      endif()
    endforeach()
  else()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${wortel}/${voorvoegsel} SYMBOLIC)
  endif()
  target_include_directories(${doel} PUBLIC ${wortel})
endfunction()

# A header generated at configure time (from ${bron}.in in the folder), seen
# by its bare name by the library and those that link it.
function(tervalo_gegenereerd doel bron)
  set(map ${PROJECT_BINARY_DIR}/gegenereerd/${doel})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${bron}.in ${map}/${bron} @ONLY)
  target_include_directories(${doel} PUBLIC ${map})
endfunction()
