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
add_library(q_game_all INTERFACE)
target_link_libraries(q_game_all INTERFACE q_game)

# The expected CRC-32 of the supported package, as a compile-time constant.
if(NOT QUISTRAL_EXPECTED_CRC32 MATCHES "^(0[xX])?[0-9A-Fa-f]+$")
  message(FATAL_ERROR "QUISTRAL_EXPECTED_CRC32 must be hexadecimal, got '${QUISTRAL_EXPECTED_CRC32}'")
endif()
string(REGEX REPLACE "^0[xX]" "" _crc_digits "${QUISTRAL_EXPECTED_CRC32}")
string(LENGTH "${_crc_digits}" _crc_len)
if(_crc_len GREATER 8)
  message(FATAL_ERROR "QUISTRAL_EXPECTED_CRC32 has more than eight hexadecimal digits")
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/game/startup.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUISTRAL_EXPECTED_CRC32=0x${_crc_digits}u")
