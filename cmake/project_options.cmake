# Compiler settings shared by every target of the tree.

option(MIROVEL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_17)
target_compile_definitions(project_options INTERFACE
  UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)

if(MSVC)
  target_compile_options(project_options INTERFACE /W4 /utf-8 /permissive-)
  if(MIROVEL_WARNINGS_AS_ERRORS)
    target_compile_options(project_options INTERFACE /WX)
  endif()
else()
  target_compile_options(project_options INTERFACE -Wall -Wextra -Wno-cast-function-type)
  if(MIROVEL_WARNINGS_AS_ERRORS)
    target_compile_options(project_options INTERFACE -Werror)
  endif()
  if(MINGW)
    # Ship self-contained binaries: no libstdc++, libgcc or winpthread DLLs
    # beside the plug-ins.
    target_link_options(project_options INTERFACE -static -static-libgcc -static-libstdc++)
    target_compile_definitions(project_options INTERFACE __USE_MINGW_ANSI_STDIO=0)
  endif()
endif()

# mirovel_add_windows_test(NAME SOURCES... LIBS ...): a GoogleTest executable
# that ctest runs (under Wine when cross-compiling).
function(mirovel_add_windows_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest GTest::gtest_main ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 240)
endfunction()

# nlohmann/json (header-only, Debian's nlohmann-json3-dev) for the console
# host and the tests. The cross compiler must not search /usr/include as a
# whole, so only that one folder is made visible.
set(MIROVEL_NLOHMANN_JSON_DIR "/usr/include/nlohmann" CACHE PATH "nlohmann/json headers")
set(nlohmann_link_dir ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${nlohmann_link_dir})
file(CREATE_LINK ${MIROVEL_NLOHMANN_JSON_DIR} ${nlohmann_link_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${nlohmann_link_dir})

# mirovel_add_plugin_dll(NAME CORE core_library SOURCES export_file...): a
# plug-in DLL made of its export file and the core library that holds all
# its other sources (the tests link the same core). Only the functions
# marked dllexport leave the DLL; it is staged beside the client.
function(mirovel_add_plugin_dll name)
  cmake_parse_arguments(ARG "" "CORE" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE ${ARG_CORE} project_options)
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(MINGW)
    target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION . COMPONENT stage)
endfunction()
