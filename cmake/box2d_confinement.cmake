# Box2D stays inside the physics part of the engine layer. Fails, naming every offending file,
# when a file outside src/platform/physics/ includes a Box2D header, or when a file other than
# the physics' own sources, the benchmarks and the physics tests (tests/platform/physics/)
# includes the physics' internal header (platform/physics/box2d_access.h, which brings Box2D
# with it).
#
#   cmake -DROOT=<source folder> [-DSTAMP=<file to touch when clean>] -P box2d_confinement.cmake
#
# The build runs it over the source tree (src/platform/CMakeLists.txt). Box2D's headers lie in
# the compiler's system folders, so leaving its include folder out of a target would not stop an
# include; reading the includes does.

if(NOT ROOT)
  message(FATAL_ERROR "box2d_confinement: ROOT (the source folder) is not set")
endif()

# May include Box2D's own headers.
set(box2d_allowed
    "^src/platform/physics/[^/]+\\.cpp$"
    "^src/platform/physics/box2d_access\\.h$"
    "^src/platform/physics/physics_internal\\.h$"
    "^src/platform/physics/static_tree\\.h$"
    "^bench/"
    "^tests/platform/physics/[^/]+\\.cpp$")
# May include the internal header.
set(access_allowed
    "^src/platform/physics/[^/]+\\.cpp$"
    "^src/platform/physics/physics_internal\\.h$"
    "^bench/"
    "^tests/platform/physics/[^/]+\\.cpp$")

function(matches_any path out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(pattern IN LISTS ARGN)
    if(path MATCHES "${pattern}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(globs)
foreach(dir src tests bench fuzz soak)
  foreach(ext h hh hpp hxx inl ipp c cc cpp cxx)
    list(APPEND globs "${ROOT}/${dir}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE "${ROOT}" ${globs})
list(SORT files)

set(access_rule "the physics' internals are for its own sources, bench/ and tests/platform/physics/")
set(problems)
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(STRIP "${line}" line)
    if(line MATCHES "[<\"]box2d/")
      matches_any("${file}" ok ${box2d_allowed})
      if(NOT ok)
        list(APPEND problems "${file}: ${line}: Box2D belongs in src/platform/physics/")
      endif()
    elseif(line MATCHES "[<\"]platform/physics/physics_internal\\.h[>\"]")
      if(NOT file MATCHES "^src/platform/physics/[^/]+\\.cpp$")
        list(APPEND problems "${file}: ${line}: the physics' shared internals are for its own sources")
      endif()
    elseif(line MATCHES "[<\"]platform/physics/box2d_access\\.h[>\"]")
      matches_any("${file}" ok ${access_allowed})
      if(NOT ok)
        list(APPEND problems "${file}: ${line}: ${access_rule}")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Box2D outside the physics (${count}):\n  ${text}\n"
                      "Game code, the painter and the player reach the physics through its "
                      "public headers (physics.h, collider_2d.h, world_shapes.h ...).")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
