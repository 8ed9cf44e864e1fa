# The browser build's settings (the web preset): emscripten's compiler flags, and Box2D 2.4.1
# compiled from Debian's source package, as Debian builds it (assertions on).

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The browser build needs emscripten's toolchain file: use the web preset")
endif()

# A throw is an abort by default under emscripten; the loaders and the player report bad input
# through exceptions they catch. WebAssembly's own exceptions rather than emscripten's older
# ones in JavaScript (-fexceptions), which send every call that may throw through JavaScript and
# made the frames of the busiest demo scenes three times slower than native (under two times
# with these; docs/benchmarks.md). Browsers have them since 2021 to 2022 (Chrome 95, Firefox 100,
# Safari 15.2), node since 17.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

set(PUZZLE2D_BOX2D_SOURCE "${PROJECT_SOURCE_DIR}/build/deps/box2d" CACHE PATH
    "Box2D 2.4.1's Debian source (apt-get source box2d; scripts/setup.sh puts it here)")
if(NOT EXISTS "${PUZZLE2D_BOX2D_SOURCE}/include/box2d/box2d.h")
  message(FATAL_ERROR "No Box2D source in ${PUZZLE2D_BOX2D_SOURCE}: run scripts/setup.sh, which "
                      "fetches Debian's source package of Box2D 2.4.1 there")
endif()
file(STRINGS "${PUZZLE2D_BOX2D_SOURCE}/CMakeLists.txt" p2d_box2d_project
     REGEX "^project\\(box2d VERSION 2\\.4\\.1\\)")
if(NOT p2d_box2d_project)
  message(FATAL_ERROR "${PUZZLE2D_BOX2D_SOURCE} is not Box2D 2.4.1: run scripts/setup.sh again "
                      "after removing it")
endif()

set(BOX2D_BUILD_UNIT_TESTS OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_TESTBED OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_DOCS OFF CACHE BOOL "" FORCE)
add_subdirectory("${PUZZLE2D_BOX2D_SOURCE}" "${CMAKE_BINARY_DIR}/box2d" EXCLUDE_FROM_ALL SYSTEM)
# Debian builds the library without NDEBUG: its assertions stay on, as natively, and the engine
# layer guards every call that would trip one.
target_compile_options(box2d PRIVATE -UNDEBUG -w)
add_library(box2d::box2d ALIAS box2d)

# nlohmann-json and CLI11 are Debian's headers, found through their packages' config files,
# whose folders the web preset names (the toolchain looks for packages in emscripten's sysroot
# only). Their targets name /usr/include, which would put the host's C library ahead of
# emscripten's: the targets are pointed at a folder of links to their own headers instead.
find_package(nlohmann_json 3.11 REQUIRED)
find_package(CLI11 REQUIRED)
set(p2d_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${p2d_host_headers}")
foreach(dir nlohmann CLI)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${p2d_host_headers}/${dir}" SYMBOLIC)
endforeach()
set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${p2d_host_headers}")

# The programs' settings: memory that grows with the scene and a stack for the loaders' nesting
# limits; programs for node also keep their exit status and use the host's files.
set(p2d_web_link_options -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB)
set(p2d_node_link_options ${p2d_web_link_options} -sENVIRONMENT=node -sNODERAWFS=1
    -sEXIT_RUNTIME=1)
find_program(P2D_NODE NAMES node nodejs REQUIRED)
