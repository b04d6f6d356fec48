# The browser build (Emscripten): the game as unearth.js + unearth.wasm, its content
# packed into unearth.data, and the page around it, all in <build>/site/ (served by
# tools/serve-web; ./play --web does the whole of it). The same unearth.js runs a
# headless bot under Node.
set(UNEARTH_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(pack ${PROJECT_BINARY_DIR}/web-pack)
set(page ${PROJECT_SOURCE_DIR}/web)

file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${UNEARTH_CONTENT_DIR}/*)
add_custom_command(OUTPUT ${pack}/stamp
  COMMAND ${CMAKE_COMMAND} -DCONTENT=${UNEARTH_CONTENT_DIR} -DGENERATED=${UNEARTH_GENERATED_DIR} -DOUT=${pack}
    -P ${PROJECT_SOURCE_DIR}/cmake/PackWebContent.cmake
  DEPENDS ${content_files} ${UNEARTH_GENERATED_FILES} ${PROJECT_SOURCE_DIR}/cmake/PackWebContent.cmake
  COMMENT "Packing the content for the browser"
  VERBATIM)
add_custom_target(unearth_web_pack DEPENDS ${pack}/stamp)
add_dependencies(unearth unearth_web_pack)

set_target_properties(unearth PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${UNEARTH_SITE_DIR} SUFFIX ".js"
  LINK_DEPENDS "${pack}/stamp;${page}/pre.js;${page}/node-pre.js")
target_link_options(unearth PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web,node -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:--extern-pre-js ${page}/node-pre.js" "SHELL:--pre-js ${page}/pre.js" "SHELL:--preload-file ${pack}/root@/")
# Served compressed where the browser accepts it (tools/serve-web picks the .gz).
set(gz ${UNEARTH_SITE_DIR}/unearth.js.gz ${UNEARTH_SITE_DIR}/unearth.wasm.gz ${UNEARTH_SITE_DIR}/unearth.data.gz)
add_custom_command(OUTPUT ${gz}
  COMMAND gzip -9 -k -f unearth.js unearth.wasm unearth.data
  DEPENDS unearth $<TARGET_FILE:unearth>
  WORKING_DIRECTORY ${UNEARTH_SITE_DIR}
  COMMENT "Compressing the download"
  VERBATIM)
add_custom_target(unearth_web_gzip ALL DEPENDS ${gz})

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(page_files)
foreach(f index.html page.js icon.svg)
  add_custom_command(OUTPUT ${UNEARTH_SITE_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${page}/${f} ${UNEARTH_SITE_DIR}/${f}
    DEPENDS ${page}/${f} VERBATIM)
  list(APPEND page_files ${UNEARTH_SITE_DIR}/${f})
endforeach()
add_custom_command(OUTPUT ${UNEARTH_SITE_DIR}/icon-192.png
  COMMAND ${RSVG_CONVERT} -w 192 -h 192 -o ${UNEARTH_SITE_DIR}/icon-192.png ${page}/icon.svg
  DEPENDS ${page}/icon.svg VERBATIM)
list(APPEND page_files ${UNEARTH_SITE_DIR}/icon-192.png)
add_custom_target(unearth_web_page ALL DEPENDS ${page_files})
