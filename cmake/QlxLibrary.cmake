# The layers and what each may include (see HACKING.md).
#
# No target of the game, the launcher, the credits, the settings, the kits
# or the backends has the source tree on its include path. Each reaches the
# headers it may use through include roots made in the build folder: a root
# holds, under their source paths, one-line headers that forward to the
# files it lets through. "platform/gfx/gfx.h" is spelt the same everywhere,
# and a header in none of a target's roots does not exist for it: the
# include fails to compile.

set(QLX_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# qlx_header_root(<name> [FILES header...] [GLOBS pattern...]): an interface
# library qlx_headers_<name> whose include root forwards to the headers
# given, by path from the source folder, or matched by the patterns.
function(qlx_header_root name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;GLOBS")
  set(headers ${arg_FILES})
  foreach(pattern IN LISTS arg_GLOBS)
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${pattern})
    list(APPEND headers ${found})
  endforeach()
  set(root ${QLX_INCLUDE_ROOTS}/${name})
  set(made)
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${header})
      message(FATAL_ERROR "qlx_header_root(${name}): there is no ${header}")
    endif()
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${root}/${header}
      CONTENT "// Made by the build: ${header} as this layer may include it.\n#include \"${CMAKE_SOURCE_DIR}/${header}\"\n")
    list(APPEND made ${root}/${header})
  endforeach()
  # A header no longer let through must not stay reachable.
  file(GLOB_RECURSE present ${root}/*)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST made)
      file(REMOVE ${file})
    endif()
  endforeach()
  add_library(qlx_headers_${name} INTERFACE)
  target_include_directories(qlx_headers_${name} INTERFACE ${root})
endfunction()

# qlx_library(<name> <type> dir...): a library of every .cpp in the given
# folders (relative to the current source folder) but main.cpp. It has no
# include path of its own: link it to the header roots it may use.
function(qlx_library name type)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    message(FATAL_ERROR "qlx_library(${name}): no sources in ${ARGN}")
  endif()
  add_library(${name} ${type} ${sources})
endfunction()
