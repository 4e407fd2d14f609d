# Libraries follow the layering: each links only what it may use.
quistral_library(q_base base)
quistral_library(q_platform platform q_base PkgConfig::SDL2 PkgConfig::EPOXY Threads::Threads)
quistral_library(q_data data q_base)
quistral_library(q_assets assets q_data PkgConfig::DEFLATE PkgConfig::SPNG PkgConfig::TURBOJPEG)
quistral_library(q_render render q_base PkgConfig::EPOXY)
quistral_library(q_node node q_render q_assets)
quistral_library(q_text text q_node PkgConfig::FREETYPE)
quistral_library(q_armature armature q_node)
quistral_library(q_ui ui q_node q_text)
quistral_library(q_audio audio q_base PkgConfig::VORBISFILE PkgConfig::SDL2 Threads::Threads)
# The scene shell (src/game) and the scenes (one folder each) call each other:
# the switch builds every scene through its entry header and every scene
# requests the next one of the shell. They form one library.
quistral_library(q_game game q_ui q_text q_armature q_audio q_assets q_data q_platform)
foreach(scene title options gallery play)
  file(GLOB scene_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/${scene}/*.cpp)
  if(scene_srcs)
    target_sources(q_game PRIVATE ${scene_srcs})
  endif()
endforeach()

# The expected CRC-32 of the supported package, as a compile-time constant in
# a header of the build folder (expected_crc32.hpp), which q_expected_crc32
# puts on the include path.
if(NOT QUISTRAL_EXPECTED_CRC32 MATCHES "^(0[xX])?[0-9A-Fa-f]+$")
  message(FATAL_ERROR "QUISTRAL_EXPECTED_CRC32 must be hexadecimal, got '${QUISTRAL_EXPECTED_CRC32}'")
endif()
string(REGEX REPLACE "^0[xX]" "" quistral_crc_digits "${QUISTRAL_EXPECTED_CRC32}")
string(LENGTH "${quistral_crc_digits}" quistral_crc_length)
if(quistral_crc_length GREATER 8)
  message(FATAL_ERROR "QUISTRAL_EXPECTED_CRC32 has more than eight hexadecimal digits")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/expected_crc32.hpp.in ${CMAKE_BINARY_DIR}/generated/expected_crc32.hpp @ONLY)
add_library(q_expected_crc32 INTERFACE)
target_include_directories(q_expected_crc32 INTERFACE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(q_game PRIVATE q_expected_crc32)
