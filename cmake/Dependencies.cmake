if(EMSCRIPTEN)
  # The browser build. SDL2, Bullet and SQLite come built for WebAssembly from Debian's
  # source packages by tools/build-web-deps (Emscripten's own ports need the network);
  # glm, nlohmann-json and the stb headers are copied there from the Debian packages. The
  # same target names as the desktop build, so the rest of the project does not care.
  set(UNEARTH_WEB_DEPS "$ENV{UNEARTH_WEB_DEPS}" CACHE PATH "Prefix made by tools/build-web-deps")
  if(NOT UNEARTH_WEB_DEPS OR NOT EXISTS "${UNEARTH_WEB_DEPS}/.complete")
    message(FATAL_ERROR "UNEARTH_WEB_DEPS='${UNEARTH_WEB_DEPS}' is not a finished tools/build-web-deps prefix; "
                        "run ./play --web, or pass -DUNEARTH_WEB_DEPS=$(tools/build-web-deps).")
  endif()
  set(web_include ${UNEARTH_WEB_DEPS}/include)
  set(web_lib ${UNEARTH_WEB_DEPS}/lib)
  function(unearth_web_target name)
    add_library(${name} INTERFACE IMPORTED)
    cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
      INTERFACE_LINK_LIBRARIES "${arg_LIBS}" INTERFACE_LINK_OPTIONS "${arg_OPTIONS}")
  endfunction()
  # SDL's Web Audio code calls two of Emscripten's runtime helpers, which the link leaves
  # out unless asked (named in a file: a '$' does not survive CMake's escaping).
  unearth_web_target(SDL2::SDL2 INCLUDES ${web_include}/SDL2 LIBS ${web_lib}/libSDL2.a
    OPTIONS "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/sdl-audio.symbols")
  unearth_web_target(SQLite::SQLite3 INCLUDES ${web_include} LIBS ${web_lib}/libsqlite3.a)
  unearth_web_target(PkgConfig::BULLET INCLUDES ${web_include}/bullet
    LIBS "${web_lib}/libBulletDynamics.a;${web_lib}/libBulletCollision.a;${web_lib}/libLinearMath.a")
  # stb is header-only here; src/platform/web/StbImplementation.cpp holds its code.
  unearth_web_target(PkgConfig::STB INCLUDES ${web_include}/stb)
  unearth_web_target(glm::glm INCLUDES ${web_include})
  unearth_web_target(nlohmann_json::nlohmann_json INCLUDES ${web_include})
  # WebGL 2 is OpenGL ES 3.0; Emscripten provides it at link time. One thread in a page.
  unearth_web_target(OpenGL::OpenGL OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
  unearth_web_target(OpenGL::EGL)
  unearth_web_target(Threads::Threads)
  return()
endif()

# Every dependency is a Debian package installed by tools/install-deps.
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
# Bullet's CMake config has a relative include path; pkg-config is right.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
