# Build-time art. Every content/**/*.svg is rasterised to <build>/generated/<same path>.png
# (one command per file, so only changed pictures rebuild; the source is copied beside
# it so the game can refuse a picture drawn from another source), and the two UI fonts are
# copied from their Debian packages to <build>/generated/fonts/. Content names the SVG;
# Content::GetSprite and Content::FontFile look in the generated folder.
#
# UNEARTH_ART_SCALE is the one art setting: pictures are rasterised at that many pixels per
# SVG unit (2: a 48 x 48 star becomes a 96 x 96 PNG), so they stay sharp where the canvas
# is magnified (high-DPI and 4K screens) and mipmaps keep them clean where it is not. The
# scale is written beside each picture (<picture>.png.scale) in the same command that
# draws it, and Content divides by it: a sprite's size, native sizes, slice borders and
# layout stay in SVG units whatever the setting, so content never mentions it.
set(UNEARTH_ART_SCALE 2 CACHE STRING "Pixels per SVG unit of the rasterised art (1 to 4)")
if(NOT UNEARTH_ART_SCALE MATCHES "^[1-4]$")
  message(FATAL_ERROR "UNEARTH_ART_SCALE is '${UNEARTH_ART_SCALE}'; expected a whole number from 1 to 4.")
endif()
set(UNEARTH_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(UNEARTH_CONTENT_DIR ${PROJECT_SOURCE_DIR}/content)
# Rewritten only when the setting changes, so only then does every picture redraw.
set(UNEARTH_ART_SCALE_FILE ${PROJECT_BINARY_DIR}/art-scale.txt)
file(CONFIGURE OUTPUT ${UNEARTH_ART_SCALE_FILE} CONTENT "${UNEARTH_ART_SCALE}\n")

file(GLOB_RECURSE UNEARTH_SVG_SOURCES CONFIGURE_DEPENDS ${UNEARTH_CONTENT_DIR}/*.svg)
set(UNEARTH_GENERATED_FILES)

if(UNEARTH_SVG_SOURCES)
  find_program(RSVG_CONVERT rsvg-convert)
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found; it rasterises content/**/*.svg. "
                        "Install the Debian package librsvg2-bin (tools/install-deps does).")
  endif()
endif()

foreach(svg IN LISTS UNEARTH_SVG_SOURCES)
  file(RELATIVE_PATH rel ${UNEARTH_CONTENT_DIR} ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" relPng ${rel})
  set(png ${UNEARTH_GENERATED_DIR}/${relPng})
  get_filename_component(pngDir ${png} DIRECTORY)
  # Written beside and renamed, so a failed conversion never leaves a picture that looks done.
  # The source and the scale are kept beside it, so the game can tell a stale or foreign
  # picture and lay it out at its SVG size.
  add_custom_command(OUTPUT ${png} ${png}.scale ${UNEARTH_GENERATED_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pngDir}
    COMMAND ${RSVG_CONVERT} --zoom=${UNEARTH_ART_SCALE} --format=png --output=${png}.part ${svg}
    COMMAND ${CMAKE_COMMAND} -E copy ${svg} ${UNEARTH_GENERATED_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy ${UNEARTH_ART_SCALE_FILE} ${png}.scale
    COMMAND ${CMAKE_COMMAND} -E rename ${png}.part ${png}
    DEPENDS ${svg} ${UNEARTH_ART_SCALE_FILE}
    COMMENT "Rasterising content/${rel}"
    VERBATIM)
  list(APPEND UNEARTH_GENERATED_FILES ${png} ${png}.scale ${UNEARTH_GENERATED_DIR}/${rel})
endforeach()

# name in content -> file of the Debian package (fonts-comfortaa, fonts-dejavu-core)
set(UNEARTH_FONTS
  display /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf fonts-comfortaa
  plain /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf fonts-dejavu-core)
list(LENGTH UNEARTH_FONTS fontFields)
math(EXPR lastFont "${fontFields} / 3 - 1")
foreach(i RANGE ${lastFont})
  math(EXPR at "${i} * 3")
  list(GET UNEARTH_FONTS ${at} fontName)
  math(EXPR at "${at} + 1")
  list(GET UNEARTH_FONTS ${at} fontSource)
  math(EXPR at "${at} + 1")
  list(GET UNEARTH_FONTS ${at} fontPackage)
  if(NOT EXISTS ${fontSource})
    message(FATAL_ERROR "Font ${fontSource} not found; install the Debian package ${fontPackage} "
                        "(tools/install-deps does).")
  endif()
  set(fontOut ${UNEARTH_GENERATED_DIR}/fonts/${fontName}.ttf)
  add_custom_command(OUTPUT ${fontOut}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${UNEARTH_GENERATED_DIR}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fontSource} ${fontOut}
    DEPENDS ${fontSource}
    COMMENT "Copying the ${fontName} font from ${fontPackage}"
    VERBATIM)
  list(APPEND UNEARTH_GENERATED_FILES ${fontOut})
endforeach()

add_custom_target(unearth_content ALL DEPENDS ${UNEARTH_GENERATED_FILES})

# The game, tests and benchmarks all read the generated folder; the tests and benchmarks
# are defined after this file is included, so hook every executable up once the whole
# project has been read.
function(unearth_content_depend_dir dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(kind ${t} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      add_dependencies(${t} unearth_content)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    unearth_content_depend_dir(${sub})
  endforeach()
endfunction()
function(unearth_content_depend_all)
  unearth_content_depend_dir(${PROJECT_SOURCE_DIR})
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL unearth_content_depend_all)
