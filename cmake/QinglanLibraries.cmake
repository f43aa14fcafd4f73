# The libraries of the workstation. Each area has its screens (widgets) and,
# beside them, a core without widgets that holds its statements,
# calculations and writes. A core is declared with qinglan_core_library and
# qinglan_check_cores() refuses the configuration when a core reaches Qt
# Widgets through anything it links.

# qinglan_core_library(<target> [DIRECTORY dir] LINK <targets...>)
# A static library of every .cpp/.h under DIRECTORY (the current folder by
# default).
function(qinglan_core_library target)
  cmake_parse_arguments(ARG "" "DIRECTORY" "LINK" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp ${ARG_DIRECTORY}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  set_property(GLOBAL APPEND PROPERTY QINGLAN_CORES ${target})
endfunction()

# qinglan_screens_library(<target> LINK <targets...>)
# A static library of the folder's screens: every .cpp/.h of the current
# folder outside its core/ subfolder.
function(qinglan_screens_library target)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  list(FILTER sources EXCLUDE REGEX "/core/")
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()

# Every target a target links, directly or through others.
function(_qinglan_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and other generator expressions: look inside.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Refuses the configuration when a core library (or a target named in
# EXTRA) reaches Qt Widgets.
function(qinglan_check_cores)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  get_property(cores GLOBAL PROPERTY QINGLAN_CORES)
  foreach(core IN LISTS cores ARG_EXTRA)
    _qinglan_link_closure(${core} closure)
    foreach(forbidden Qt6::Widgets Qt::Widgets Qt6::PrintSupport Qt6::Charts)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "${core} is a core library without widgets but links ${forbidden} "
                            "(through: ${closure})")
      endif()
    endforeach()
  endforeach()
endfunction()
