# Each library of the tree is one folder. Its headers are seen under the
# folder's name ("kern/klok.h", "venster/overlay.h") through an include root of
# the library's own, which holds only a link to that folder: a part sees the
# headers of the libraries it links and no others, so a file of the service
# that includes a header of the widget does not build.
function(tervalo_include_wortel doel voorvoegsel)
  set(wortel ${PROJECT_BINARY_DIR}/include/${doel})
  file(MAKE_DIRECTORY ${wortel})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${wortel}/${voorvoegsel} SYMBOLIC)
  target_include_directories(${doel} PUBLIC ${wortel})
endfunction()

# A header generated at configure time (from ${bron}.in in the folder), seen
# by its bare name by the library and those that link it.
function(tervalo_gegenereerd doel bron)
  set(map ${PROJECT_BINARY_DIR}/gegenereerd/${doel})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${bron}.in ${map}/${bron} @ONLY)
  target_include_directories(${doel} PUBLIC ${map})
endfunction()
