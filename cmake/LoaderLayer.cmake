# One library per layer of the launcher: app -> update -> settings ->
# framework. A layer's sources see the headers of their own layer and of the
# layers it links, never those of a layer above: each layer has an include
# root of its own in the build folder that holds a link to its folder only,
# so an include that runs back up is "file not found". A folder may lie
# deeper (tools/pack/read): its headers are included by that whole path.
#
# loader_layer(NAME FOLDER [SOURCES ...] [WINDOWS_SOURCES ...] [LINKS ...])
#   SOURCES          platform-free sources, built by every preset
#   WINDOWS_SOURCES  sources that touch Windows, built for Windows only
#   LINKS            the layers (and libraries) this one builds on
function(loader_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "SOURCES;WINDOWS_SOURCES;LINKS")
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)

  set(sources ${LAYER_SOURCES})
  if(WIN32)
    list(APPEND sources ${LAYER_WINDOWS_SOURCES})
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${LAYER_LINKS})
  endif()
endfunction()
