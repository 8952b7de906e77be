# The page and the window icon, turned into C++ sources of the platform and app layers.
#
# With PDV_BUILD_WEB (the default) web/ is installed with `npm ci` (when its
# lock changes and node_modules does not hold what it pins yet), built with Vite into the build folder, and every file of the
# result is Brotli-compressed into generated code by embed_page.mjs, with the
# SHA-256 source of the script module. Without it, the small placeholder page
# beside this file is embedded instead. Nothing of the page is read at run time.

find_program(PDV_NODE node REQUIRED)
set(PDV_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(PDV_PAGE_CPP ${PDV_GENERATED}/platform/embedded_page.cpp)
set(PDV_BRIDGE_CPP ${PDV_GENERATED}/platform/linux/bridge_script.cpp)

if(PDV_BUILD_WEB)
  find_program(PDV_NPM npm REQUIRED)
  set(web ${PROJECT_SOURCE_DIR}/web)
  set(PDV_PAGE_DIST ${CMAKE_BINARY_DIR}/page-dist)

  # What the build reads: everything under web/ but the installed packages,
  # earlier output and the page's own test folder.
  file(GLOB web_children CONFIGURE_DEPENDS LIST_DIRECTORIES true ${web}/*)
  set(web_inputs)
  foreach(child IN LISTS web_children)
    get_filename_component(name ${child} NAME)
    if(name MATCHES "^(node_modules|dist|test)$")
      continue()
    endif()
    if(IS_DIRECTORY ${child})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${child}/*)
      list(APPEND web_inputs ${files})
    else()
      list(APPEND web_inputs ${child})
    endif()
  endforeach()

  # npm ci, unless scripts/install-dependencies has just installed the same.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/web-packages.stamp
    COMMAND ${PDV_NODE} ${CMAKE_CURRENT_LIST_DIR}/install_npm_packages.mjs ${web} ${PDV_NPM}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-packages.stamp
    WORKING_DIRECTORY ${web}
    DEPENDS ${web}/package.json ${web}/package-lock.json ${CMAKE_CURRENT_LIST_DIR}/install_npm_packages.mjs
    COMMENT "Installing the page's npm packages"
    VERBATIM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/page-dist.stamp
    COMMAND ${PDV_NODE} node_modules/vite/bin/vite.js build --outDir ${PDV_PAGE_DIST} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page-dist.stamp
    WORKING_DIRECTORY ${web}
    DEPENDS ${CMAKE_BINARY_DIR}/web-packages.stamp ${web_inputs}
    COMMENT "Building the page (vite build)"
    VERBATIM)
  set(page_ready ${CMAKE_BINARY_DIR}/page-dist.stamp)
else()
  # Without the page's build, a page already built elsewhere (the benchmarks
  # build it with Vite beside them) or the placeholder.
  set(PDV_PREBUILT_PAGE "" CACHE PATH "A built page to embed when PDV_BUILD_WEB is off")
  if(PDV_PREBUILT_PAGE)
    set(PDV_PAGE_DIST ${PDV_PREBUILT_PAGE})
  else()
    set(PDV_PAGE_DIST ${CMAKE_CURRENT_LIST_DIR}/placeholder-page)
  endif()
  file(GLOB_RECURSE page_ready CONFIGURE_DEPENDS ${PDV_PAGE_DIST}/*)
endif()

add_custom_command(
  OUTPUT ${PDV_PAGE_CPP}
  COMMAND ${PDV_NODE} ${CMAKE_CURRENT_LIST_DIR}/embed_page.mjs ${PDV_PAGE_DIST} ${PDV_PAGE_CPP}
  DEPENDS ${page_ready} ${CMAKE_CURRENT_LIST_DIR}/embed_page.mjs
  COMMENT "Embedding the built page"
  VERBATIM)

# The bridge script, built with the page (host/bridge.js), checked against the
# host's constants when the generated source compiles.
add_custom_command(
  OUTPUT ${PDV_BRIDGE_CPP}
  COMMAND ${PDV_NODE} ${CMAKE_CURRENT_LIST_DIR}/embed_bridge_script.mjs ${PDV_PAGE_DIST} ${PDV_BRIDGE_CPP}
  DEPENDS ${page_ready} ${CMAKE_CURRENT_LIST_DIR}/embed_bridge_script.mjs
  COMMENT "Embedding the bridge script"
  VERBATIM)

# The window icon: 32 x 32 RGBA pixels, written by web/scripts/make-brand.mjs.
set(icon_file ${PROJECT_SOURCE_DIR}/src/app/icons/32x32.rgba)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon_file})
file(READ ${icon_file} icon_hex HEX)
string(LENGTH "${icon_hex}" icon_hex_length)
if(NOT icon_hex_length EQUAL 8192)
  message(FATAL_ERROR "${icon_file} must hold 4096 bytes (32 x 32 RGBA)")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," icon_bytes "${icon_hex}")
set(PDV_ICON_CPP ${PDV_GENERATED}/app/window_icon.cpp)
file(CONFIGURE OUTPUT ${PDV_ICON_CPP} CONTENT
"// Generated from src/app/icons/32x32.rgba. Do not edit.
#include \"app/window_icon.hpp\"

namespace pdv {
namespace {
const unsigned char kIcon[] = {${icon_bytes}};
}  // namespace

std::span<const unsigned char> window_icon_rgba() { return kIcon; }

}  // namespace pdv
" @ONLY)

# The end-to-end tests read the built page (the module's digest).
set_property(GLOBAL PROPERTY PDV_PAGE_DIST ${PDV_PAGE_DIST})
