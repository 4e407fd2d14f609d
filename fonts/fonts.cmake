# The four built-in fonts of TrueType labels: made once per build folder from
# Debian packages (fonts-roboto-unhinted, fonts-noto-cjk, python3-fonttools)
# and one font file that scripts/install-deps fetches into the user's cache,
# then embedded in q_text. Nothing here reaches the network.

# Debian's interpreter, which has python3-fonttools (the first python3 on PATH
# may be another build without it).
set(QUISTRAL_FONT_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python interpreter with fontTools that makes the built-in fonts")

# Where scripts/install-deps puts Droid Sans Mono.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(quistral_user_cache $ENV{XDG_CACHE_HOME})
else()
  set(quistral_user_cache $ENV{HOME}/.cache)
endif()
set(QUISTRAL_DROID_FONT ${quistral_user_cache}/quistral/droid-sans-mono-0.0.2.ttf CACHE FILEPATH
    "Droid Sans Mono (npm package @expo-google-fonts/droid-sans-mono 0.0.2), fetched by scripts/install-deps")
if(NOT EXISTS ${QUISTRAL_DROID_FONT})
  message(FATAL_ERROR "The font file ${QUISTRAL_DROID_FONT} is missing: run scripts/install-deps "
                      "(or set QUISTRAL_DROID_FONT to a copy of it).")
endif()

set(quistral_font_dir ${CMAKE_BINARY_DIR}/fonts)
set(quistral_font_files
  ${quistral_font_dir}/font0-roboto-regular.ttf
  ${quistral_font_dir}/font1-droid-sans-mono.ttf
  ${quistral_font_dir}/font2-noto-sans-jp-regular.otf
  ${quistral_font_dir}/font3-noto-sans-tc-regular.otf)
set(quistral_font_source ${quistral_font_dir}/builtin_font_data.cpp)

# The cached font is not a dependency: make_fonts.py checks its SHA-256, so
# its content is fixed by its path on the command line, and a cache emptied
# after the fonts are made does not stop a build that no longer needs it.
add_custom_command(
  OUTPUT ${quistral_font_files} ${quistral_font_source}
  COMMAND ${QUISTRAL_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/fonts/make_fonts.py
          --droid-font ${QUISTRAL_DROID_FONT}
          --out-dir ${quistral_font_dir}
          --source ${quistral_font_source}
  DEPENDS ${CMAKE_SOURCE_DIR}/fonts/make_fonts.py
          /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
          /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  COMMENT "Making the built-in fonts"
  VERBATIM)

# The source pulls the font files in with .incbin, which the compiler's
# dependency scan does not see.
set_source_files_properties(${quistral_font_source} PROPERTIES
  GENERATED TRUE
  OBJECT_DEPENDS "${quistral_font_files}")
target_sources(q_text PRIVATE ${quistral_font_source})
