# Run by the browser build (cmake -P): lays out what unearth.data holds, under OUT/root:
#   content/    the content folder without its SVG sources and READMEs
#   generated/  the rasterised art and the fonts, without the copies of their sources
# and content/packed-art.txt, the SVG names whose pictures were drawn by this build, so
# content that names an SVG still finds its picture (Content reads the list).
file(REMOVE_RECURSE ${OUT}/root)
file(MAKE_DIRECTORY ${OUT}/root/content ${OUT}/root/generated)
file(GLOB_RECURSE files RELATIVE ${CONTENT} ${CONTENT}/*)
list(SORT files)
set(art "")
foreach(f IN LISTS files)
  get_filename_component(name ${f} NAME)
  if(f MATCHES "\\.svg$")
    string(APPEND art "${f}\n")
  elseif(NOT name MATCHES "^README" AND NOT f MATCHES "\\.md$")
    get_filename_component(dir ${f} DIRECTORY)
    file(COPY ${CONTENT}/${f} DESTINATION ${OUT}/root/content/${dir})
  endif()
endforeach()
file(WRITE ${OUT}/root/content/packed-art.txt "${art}")
file(GLOB_RECURSE made RELATIVE ${GENERATED} ${GENERATED}/*)
foreach(f IN LISTS made)
  if(NOT f MATCHES "\\.svg$")
    get_filename_component(dir ${f} DIRECTORY)
    file(COPY ${GENERATED}/${f} DESTINATION ${OUT}/root/generated/${dir})
  endif()
endforeach()
file(TOUCH ${OUT}/stamp)
