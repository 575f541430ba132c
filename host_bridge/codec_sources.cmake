# The value type and the standard codecs use only the standard library: the
# Windows tree (host_bridge/CMakeLists.txt) and the Linux fuzzers and
# benchmarks (linux_builds/CMakeLists.txt) build them from this one list.
set(HOST_BRIDGE_CODEC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/standard_codec.cc
  ${CMAKE_CURRENT_LIST_DIR}/src/standard_codec_serializer.cc)
set(HOST_BRIDGE_CODEC_INCLUDE_DIRS
  ${CMAKE_CURRENT_LIST_DIR}/include ${CMAKE_CURRENT_LIST_DIR}/src)
