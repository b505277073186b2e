# volmar_add_plugin(<name> KIND formula|render SOURCES <files...>
#                   [VERSION_SCRIPT <map>] (tests only: a library missing an export)
#                   [OUTPUT_DIR <dir>] [DEFINITIONS <defs...>] [LIBRARIES <libs...>])
#
# Builds one plug-in library: a MODULE with no prefix and the suffix .fll or
# .rll, hidden visibility, bound to its own symbols (-Bsymbolic), exporting
# only `Info` and `Total`. The common frame (library entry and `Total`) is
# compiled into it.
function(volmar_add_plugin name)
  cmake_parse_arguments(P "" "KIND;OUTPUT_DIR;VERSION_SCRIPT" "SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})
  if(P_KIND STREQUAL "formula")
    set(suffix ".fll")
  elseif(P_KIND STREQUAL "render")
    set(suffix ".rll")
  else()
    message(FATAL_ERROR "volmar_add_plugin(${name}): KIND must be formula or render")
  endif()
  if(NOT P_VERSION_SCRIPT)
    set(P_VERSION_SCRIPT ${CMAKE_SOURCE_DIR}/plugins/common/plugin.map)
  endif()
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR ${VOLMAR_BIN_DIR})
  endif()
  add_library(${name} MODULE ${P_SOURCES} ${CMAKE_SOURCE_DIR}/plugins/common/plugin_frame.cpp)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ${suffix}
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/plugins/common)
  if(P_KIND STREQUAL "render")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/plugins/render/common)
  endif()
  target_compile_definitions(${name} PRIVATE ${P_DEFINITIONS})
  target_compile_options(${name} PRIVATE ${VOLMAR_HOT_PATH_OPTIONS})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic
                      -Wl,--version-script=${P_VERSION_SCRIPT})
  target_link_libraries(${name} PRIVATE m ${P_LIBRARIES})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${P_VERSION_SCRIPT})
  set_property(GLOBAL APPEND PROPERTY VOLMAR_PLUGIN_TARGETS ${name})
endfunction()
