# The Box2D confinement check over a small planted tree: it fails and names each file that
# includes Box2D or the physics' internals where it must not, and passes the files that may.
#
#   cmake -DSCRIPT=<cmake/box2d_confinement.cmake> -DTREE=<scratch folder> -P box2d_confinement_test.cmake

file(REMOVE_RECURSE "${TREE}")

# Allowed: the physics' own sources, the internal header, the benchmarks, the physics tests
# (tests/platform/physics/*.cpp).
file(WRITE "${TREE}/src/platform/physics/physics.cpp"
     "#include \"platform/physics/box2d_access.h\"\n#include <box2d/box2d.h>\n")
file(WRITE "${TREE}/src/platform/physics/box2d_access.h" "#pragma once\n#include <box2d/box2d.h>\n")
file(WRITE "${TREE}/bench/physics_bench.cpp"
     "#include \"platform/physics/box2d_access.h\"\n  #  include <box2d/b2_world.h>\n")
file(WRITE "${TREE}/tests/platform/physics/query_test.cpp"
     "#include \"platform/physics/box2d_access.h\"\n")
file(WRITE "${TREE}/tests/platform/physics/body_test.cpp"
     "#include \"platform/physics/box2d_access.h\"\n#include <box2d/box2d.h>\n")
# Comments and other text that names Box2D are not includes.
file(WRITE "${TREE}/src/drag/notes.h" "// #include <box2d/box2d.h>\nint box2d_count;\n")

# Refused.
set(refused
    "src/drag/leak.h"                        # game code
    "src/platform/painter/painter.cpp"       # the painter
    "src/platform/physics/collider_2d.h"     # a public physics header
    "src/platform/physics/physics.h"         # a public physics header, through the internals
    "tests/drag/drag_manager_test.cpp"       # a test outside the physics tests
    "tests/platform/physics_body_test.cpp"   # beside the physics tests' folder, not in it
    "tests/platform/scene/scene_test.cpp"    # another part's tests
    "tests/platform/physics/extra/deep_test.cpp"  # the physics tests live in the folder itself
    "tests/platform/physics/helpers.h"       # headers of the physics tests
    "tests/platform/physics/internal_test.cpp"    # the shared internals: the physics' own only
    "src/platform/physics/detail/inner.cpp") # physics sources live in physics/ itself
file(WRITE "${TREE}/src/drag/leak.h" "#pragma once\n#include <box2d/b2_body.h>\n")
file(WRITE "${TREE}/src/platform/painter/painter.cpp" "#include \"box2d/box2d.h\"\n")
file(WRITE "${TREE}/src/platform/physics/collider_2d.h" "#include <box2d/box2d.h>\n")
file(WRITE "${TREE}/src/platform/physics/physics.h"
     "#include \"platform/physics/box2d_access.h\"\n")
file(WRITE "${TREE}/tests/drag/drag_manager_test.cpp"
     "#include \"platform/physics/box2d_access.h\"\n")
file(WRITE "${TREE}/src/platform/physics/detail/inner.cpp" "#include <box2d/box2d.h>\n")
file(WRITE "${TREE}/tests/platform/physics_body_test.cpp" "#include <box2d/box2d.h>\n")
file(WRITE "${TREE}/tests/platform/scene/scene_test.cpp"
     "#include \"platform/physics/box2d_access.h\"\n")
file(WRITE "${TREE}/tests/platform/physics/extra/deep_test.cpp"
     "#include \"platform/physics/box2d_access.h\"\n")
file(WRITE "${TREE}/tests/platform/physics/helpers.h" "#pragma once\n#include <box2d/b2_body.h>\n")
file(WRITE "${TREE}/tests/platform/physics/internal_test.cpp"
     "#include \"platform/physics/physics_internal.h\"\n")

function(run_check out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -P ${SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(result text)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with Box2D outside the physics:\n${text}")
endif()
foreach(file IN LISTS refused)
  string(FIND "${text}" "${file}:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${file}:\n${text}")
  endif()
endforeach()
foreach(file src/platform/physics/physics.cpp src/platform/physics/box2d_access.h
             bench/physics_bench.cpp tests/platform/physics/query_test.cpp
             tests/platform/physics/body_test.cpp src/drag/notes.h)
  string(FIND "${text}" "${file}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused ${file}, which may include Box2D:\n${text}")
  endif()
endforeach()
list(LENGTH refused refused_count)
string(FIND "${text}" "Box2D outside the physics (${refused_count})" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check did not count ${refused_count} problems:\n${text}")
endif()

# Without the refused files the tree is clean.
foreach(file IN LISTS refused)
  file(REMOVE "${TREE}/${file}")
endforeach()
run_check(result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check refused a clean tree:\n${text}")
endif()
file(REMOVE_RECURSE "${TREE}")
