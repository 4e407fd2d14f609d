# The four built-in fonts of TrueType labels: made once per build folder from
# Debian packages (fonts-roboto-unhinted, fonts-noto-cjk, python3-fonttools)
# and the npm package @expo-google-fonts/droid-sans-mono, then embedded in q_text.

# Debian's interpreter, which has python3-fonttools (the first python3 on PATH
# may be another build without it).
set(QUISTRAL_FONT_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python interpreter with fontTools that makes the built-in fonts")
find_program(QUISTRAL_NPM npm REQUIRED)

set(quistral_font_dir ${CMAKE_BINARY_DIR}/fonts)
set(quistral_npm_dir ${quistral_font_dir}/npm)
set(quistral_droid_package ${quistral_npm_dir}/node_modules/@expo-google-fonts/droid-sans-mono)
set(quistral_font_files
  ${quistral_font_dir}/font0-roboto-regular.ttf
  ${quistral_font_dir}/font1-droid-sans-mono.ttf
  ${quistral_font_dir}/font2-noto-sans-jp-regular.otf
  ${quistral_font_dir}/font3-noto-sans-tc-regular.otf)
set(quistral_font_source ${quistral_font_dir}/builtin_font_data.cpp)

# The version is pinned; no install scripts run. make_fonts.py checks the
# font file's SHA-256.
add_custom_command(
  OUTPUT ${quistral_droid_package}/package.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quistral_npm_dir}
  COMMAND ${QUISTRAL_NPM} install --prefix ${quistral_npm_dir} --no-save --no-package-lock
          --ignore-scripts --no-audit --no-fund @expo-google-fonts/droid-sans-mono@0.0.2
  COMMENT "Installing the npm package @expo-google-fonts/droid-sans-mono"
  VERBATIM)

add_custom_command(
  OUTPUT ${quistral_font_files} ${quistral_font_source}
  COMMAND ${QUISTRAL_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/fonts/make_fonts.py
          --npm-package ${quistral_droid_package}
          --out-dir ${quistral_font_dir}
          --source ${quistral_font_source}
  DEPENDS ${CMAKE_SOURCE_DIR}/fonts/make_fonts.py
          ${quistral_droid_package}/package.json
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
