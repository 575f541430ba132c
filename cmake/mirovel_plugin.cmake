# What our plug-in folders need besides the two targets of a Flutter app's
# build (`flutter`, the embedding, and `flutter_wrapper_plugin`, the client
# wrapper): our compiler settings and the shared header folders. Our root
# CMakeLists includes it; so does each plug-in's CMakeLists when a Flutter
# app builds it, finding this file in the checkout the plug-in folder lives
# in (or under MIROVEL_NATIVE_ROOT).
include_guard(GLOBAL)

get_filename_component(MIROVEL_NATIVE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

include("${CMAKE_CURRENT_LIST_DIR}/project_options.cmake")

if(NOT TARGET flutter OR NOT TARGET flutter_wrapper_plugin)
  if(NOT MIROVEL_NATIVE_TREE)
    message(FATAL_ERROR "A Mirovel plug-in needs the targets flutter and flutter_wrapper_plugin "
                        "of a Flutter app's windows/flutter/CMakeLists.txt")
  endif()
endif()

# Windows SDK constants that mingw-w64 lacks (<win_constants/...>).
if(NOT TARGET win_constants)
  add_library(win_constants INTERFACE)
  target_include_directories(win_constants INTERFACE "${MIROVEL_NATIVE_ROOT}/win_constants/include")
endif()

# RAII owners of Windows resources, shared by every deliverable
# (<win_resources/...>).
if(NOT TARGET win_resources)
  add_library(win_resources INTERFACE)
  target_include_directories(win_resources INTERFACE "${MIROVEL_NATIVE_ROOT}/win_resources/include")
endif()

# What the plug-ins share (platform/). Our root CMakeLists adds it; in a
# Flutter app's build the first of our plug-in folders does.
if(NOT MIROVEL_NATIVE_TREE AND NOT TARGET mirovel_platform)
  add_subdirectory("${MIROVEL_NATIVE_ROOT}/platform" "${CMAKE_BINARY_DIR}/mirovel_platform")
endif()

# The plug-ins' channel entries and their guard (method_entries/), likewise.
if(NOT MIROVEL_NATIVE_TREE AND NOT TARGET mirovel_method_entries)
  add_subdirectory("${MIROVEL_NATIVE_ROOT}/method_entries"
                   "${CMAKE_BINARY_DIR}/mirovel_method_entries")
endif()

# Flutter's app template defines this for its plug-ins; our tree has its own.
if(NOT COMMAND apply_standard_settings)
  function(apply_standard_settings target)
    target_link_libraries(${target} PRIVATE project_options)
  endfunction()
endif()

# mirovel_plugin_library(NAME): what every plug-in DLL gets on top of
# Flutter's shape: our compiler settings; with mingw no "lib" prefix and only
# the dllexport functions exported; in our tree, a place in the staged
# layout beside the client.
function(mirovel_plugin_library name)
  target_link_libraries(${name} PRIVATE project_options)
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(MINGW)
    target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  endif()
  if(MIROVEL_NATIVE_TREE)
    install(TARGETS ${name} RUNTIME DESTINATION . COMPONENT stage)
  endif()
endfunction()
