// Hostile input, as a table: every file, script and argument found to crash, exhaust or fool the
// player, given to the real program, with the exit status it must give (docs/player.md) and what
// it must say, the file and the place included. A new finding of the fuzzers or the soak is a
// new row here, with its fixture in fixtures/hostile/ (or made below when it is large).
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace p2d::app {
namespace {

namespace fs = std::filesystem;

const std::string kHostile = std::string(P2D_SOURCE_DIR) + "/tests/app/fixtures/hostile/";
const std::string kTiny = std::string(P2D_SOURCE_DIR) + "/tests/app/fixtures/tiny.json";

using testing::CommandRun;
using testing::run_player;

// Files too large or too repetitive to keep in the tree, made into `dir`.
void make_large_fixtures(const fs::path& dir) {
  auto nested = [](int levels) {
    std::string s = R"({"format": "puzzle2d-scene", "version": 1, "objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
    s += R"({"name": "n"})";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
  };
  // 8,000 levels overflowed the stack of the object reader (2,000 under the sanitizers).
  std::ofstream(dir / "deep_children.json") << nested(8000);
  // Deep enough for the object limit, not for the JSON one.
  std::ofstream(dir / "too_many_levels.json") << nested(100);
  // 20,000 colliders in one place: Box2D paired them all (2.8 GB; at 50,000 the player died).
  {
    std::ofstream pile(dir / "pile.json");
    pile << R"({"format": "puzzle2d-scene", "version": 1, "objects": [)";
    for (int i = 0; i < 20000; ++i) {
      pile << (i ? "," : "") << R"({"name": "o)" << i
           << R"(", "components": [{"type": "BoxCollider2D"}]})";
    }
    pile << "]}";
  }
  // An outline of 1,200 corners: splitting it into triangles takes the cube of its corners.
  {
    std::ofstream outline(dir / "long_outline.json");
    outline << R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "comb",)"
            << R"( "components": [{"type": "PolygonCollider2D", "points": [[0, 0])";
    for (int i = 1; i < 1200; ++i) outline << ", [" << i << ", " << (i % 2) * 5 + 1 << "]";
    outline << "]}]}]}";
  }
  // Files over the 64 MiB that the player reads (sparse: they take no room on the disk).
  for (const char* name : {"huge.json", "huge.png"}) {
    std::ofstream(dir / name).put(' ');
    fs::resize_file(dir / name, std::uintmax_t{65} << 20);
  }
  std::ofstream(dir / "huge_image.json")
      << R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "s", "components": )"
      << R"([{"type": "SpriteRenderer", "image": "huge.png"}]}]})";
  // An event of 4 MB sent in every frame that no transition takes, the machine logging: the
  // machine's log kept 1,000 entries whatever their size (4 GB).
  std::ofstream(dir / "long_event.json")
      << R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "level", )"
      << R"("components": [{"type": "StateMachine", "name": "chatty", "logging": true, )"
      << R"("start": "s", "states": [{"name": "s", "actions": [{"type": "CompareBool", )"
      << R"("boolVariable": true, "everyFrame": true, "isTrue": ")" << std::string(4 << 20, 'e')
      << R"("}]}]}]}]})";
  // Baked in place: a copy, so that a bake that writes does not change the tree's fixture.
  fs::copy(kHostile + "huge_arc.json", dir / "huge_arc.json");
  // A gallery with one scene that does not load and one whose script does not.
  const fs::path gallery = dir / "gallery";
  fs::create_directories(gallery);
  fs::copy(kTiny, gallery / "tiny.json");
  fs::copy(kHostile + "number_too_large.json", gallery / "broken.json");
  fs::copy(kTiny, gallery / "scripted.json");
  fs::copy(kHostile + "long_drag.input.json", gallery / "scripted.input.json");
}

TEST(HostileInput, EveryBadInputGetsItsExitStatusAndAMessageWithItsPlace) {
  const fs::path dir = fs::temp_directory_path() / ("p2d_hostile_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  make_large_fixtures(dir);
  const std::string big = dir.string() + "/";
  struct Case {
    std::string args;
    int status;
    std::string says;  // a piece of the output
    // Without the tests' leak suppressions: the player carries its own.
    bool bare = false;
  } cases[] = {
      // Numbers beyond a double stopped both loaders with the JSON library's exception.
      {"validate " + kHostile + "number_too_large.json", 2,
       "number_too_large.json:1:2: /: number 1e400 is beyond what a number can hold"},
      {"run " + kHostile + "number_too_large.json", 2, "number_too_large.json:1:2: /: number"},
      {"run " + kHostile + "long_digits.json", 2, "long_digits.json:2:23: /: number 999"},
      {"run " + kTiny + " --input " + kHostile + "number_too_large.json", 2,
       "number_too_large.json:1:2: /: number 1e400"},
      // A "format" that is not a string stopped `run --input` with a type error.
      {"run " + kTiny + " --input " + kHostile + "format_not_string.input.json", 2,
       "format_not_string.input.json:1:12: /format: expected \"format\": \"puzzle2d-input\""},
      {"validate " + kHostile + "format_not_string.input.json", 2, "/format: expected"},
      // A drag of 2,000,000,000 frames grew to 16.8 GB before it aborted.
      {"run " + kTiny + " --input " + kHostile + "long_drag.input.json", 2,
       "long_drag.input.json:2:65: /events/0/drag/frames: expected a whole number of frames from "
       "0 to 1000000, found 2000000000"},
      // /dev/zero as a script tried a 34 GB allocation; files beyond 64 MiB are not read.
      {"run " + kTiny + " --input /dev/zero", 2,
       "/dev/zero: cannot read the input script: not a regular file"},
      {"run " + big + "huge.json", 2, "huge.json: cannot read the file: larger than 64 MiB"},
      {"run " + kTiny + " --input " + big + "huge.json", 2,
       "huge.json: cannot read the input script: larger than 64 MiB"},
      {"validate " + big + "huge_image.json", 1,
       "s: SpriteRenderer image \"huge.png\": larger than 64 MiB"},
      // Nesting overflowed the stack; refused before it is read, at the bracket too deep.
      {"validate " + big + "deep_children.json", 2,
       "deep_children.json:1:3485: /: arrays and objects nest deeper than 256 levels"},
      {"run " + big + "deep_children.json", 2, "nest deeper than 256 levels"},
      {"validate " + big + "too_many_levels.json", 2,
       "/children/0: objects nest at most 100 levels deep"},
      // Accepted without a word: non-finite positions, rotations, scales and sizes.
      {"validate " + kHostile + "infinite_values.json", 2,
       "infinite_values.json:4:34: /objects/1/position/0: expected a finite number, found "
       "\"Infinity\""},
      {"validate " + kHostile + "infinite_values.json", 2,
       "infinite_values.json:4:62: /objects/1/rotation: expected a finite number"},
      {"validate " + kHostile + "infinite_values.json", 2,
       "infinite_values.json:4:85: /objects/1/scale/0: expected a finite number"},
      {"validate " + kHostile + "infinite_values.json", 2,
       "infinite_values.json:6:59: /objects/1/components/1/radius: radius must be a finite "
       "number, not \"Infinity\""},
      {"validate " + kHostile + "infinite_values.json", 2,
       "infinite_values.json:7:59: /objects/1/components/2/size/1: expected a finite number"},
      {"run " + kTiny + " --dt nan", 2,
       "--dt: seconds per frame, above 0 and at most 1; found nan"},
      {"run " + kTiny + " --dt inf", 2, "found inf"},
      {"run " + kTiny + " --dt 1.5", 2, "found 1.5"},
      // A hook wired to its own operation recursed until the stack ran out; validate said ok.
      {"validate " + kHostile + "self_hook.json", 1,
       "target: _2D_Active_Object.On_Raycast: listener 0 calls target: _2D_Active_Object._Invoke, "
       "on the hook's own component, which can raise this hook again"},
      {"run " + kHostile + "self_hook.json --input " + kHostile + "self_hook.input.json", 0,
       "self_hook.json: frame 2: warning: target: _2D_Active_Object.On_Raycast was raised again "
       "while its own listeners ran; the inner call is dropped"},
      // A hinge anchored 100,000 units out sent both bodies to NaN; run said "at rest", exit 0.
      {"validate " + kHostile + "far_hinge.json", 1,
       "a: HingeJoint2D anchor (100000, 10000) lies 100498 units outside its body"},
      {"validate " + kHostile + "far_hinge.json", 1,
       "a: HingeJoint2D connected_anchor (-3000, 0) lies 2999.5 units outside the body of b"},
      {"run " + kHostile + "far_hinge.json --frames 300", 1,
       "far_hinge.json: frame 50: error: a: RigidBody2D left the finite numbers (its position, "
       "angle or velocity); it is put back where it last stood and taken out of the simulation"},
      {"run " + kHostile + "far_hinge.json --frames 300", 1,
       "far_hinge.json: 300 frames; bodies: 2 taken out; 2 errors"},
      // A joint to its own body: run warned, validate said ok.
      {"validate " + kHostile + "self_joint.json", 1,
       "door: HingeJoint2D is connected to its own body; it holds nothing"},
      // A body whose parents put it beyond the floats aborted in Box2D.
      {"run " + kHostile + "beyond_floats.json --frames 3", 1,
       "giant/crate: RigidBody2D stands at a position that is not a finite number"},
      // Colliders refused for their scale or place were reported with their unscaled size.
      {"validate " + kHostile + "collider_sizes.json", 1,
       "far: BoxCollider2D of size (1, 1) is at (1e+30, 0), too far from the origin for floats "
       "to keep its corners apart"},
      {"validate " + kHostile + "collider_sizes.json", 1,
       "flat: BoxCollider2D of size (2, 1) (0 x 1 as scaled) is too small"},
      {"run " + kHostile + "collider_sizes.json --frames 2", 0,
       "dot: CircleCollider2D of radius 0.5 (0.0005 as scaled) is too small"},
      // Images: a file that is not a PNG, or one that claims 60000 x 60000 pixels, said "out of
      // memory"; warnings about images appeared only in the trace; validate did not look.
      {"validate " + kHostile + "bad_images.json", 1,
       "text: SpriteRenderer image \"images/not_a_png.png\": not a PNG file"},
      {"validate " + kHostile + "bad_images.json", 1,
       "huge: SpriteRenderer image \"images/huge_claim.png\": 60000 x 60000 pixels; images up "
       "to 4096 x 4096 are drawn"},
      {"validate " + kHostile + "bad_images.json", 1,
       "gone: SpriteRenderer image \"images/missing.png\": No such file or directory"},
      {"validate " + kHostile + "bad_images.json", 1,
       "out: SpriteRenderer image asset '../tiny.json' leaves the scene's folder"},
      {"run " + kHostile + "bad_images.json --frames 2 --snapshot " + big + "shot.png", 0,
       "bad_images.json: frame 1: warning: sprite image \"images/huge_claim.png\": 60000 x "
       "60000 pixels"},
      {"run " + kHostile + "bad_images.json --frames 2 --snapshot " + big + "shot.png", 0,
       "bad_images.json: 2 frames; 4 warnings"},
      // Found by the scene fuzzer: a corner 1e16 units out passed the layer's area check and
      // failed Box2D's, which aborted the player.
      {"run " + kHostile + "far_corner.json --frames 2", 0,
       "wedge: PolygonCollider2D reaches 1e+16 units from its body's origin, beyond the 100000 "
       "that a shape may"},
      {"run " + kHostile + "far_corner.json --frames 2", 0,
       "sliver: PolygonCollider2D is too small (area below 0.00001)"},
      {"run " + big + "pile.json --frames 2", 1,
       "pile.json: frame 0: error: o1414: BoxCollider2D gets no shape: more than 1000000 pairs "
       "of colliders came to overlap since the last physics step"},
      {"validate " + big + "long_outline.json", 2,
       "long_outline.json:1:128: /objects/0/components/0/points: an outline has at most 1000 "
       "points, this one 1200"},
      // Found by the soak: an "Infinity" angle made an arc of NaN points, saved as nulls that
      // did not load again.
      {"validate " + kHostile + "infinite_arc.json", 2,
       "infinite_arc.json:3:76: /objects/0/components/0/arc_angle: arc_angle must be a finite "
       "number, not \"Infinity\""},
      // Found by the scene fuzzer: siblings of one name, and references that the editor pass
      // sets to one of them; bake wrote them as paths that name two objects, and the baked
      // scene did not load.
      {"bake " + kHostile + "twin_names.json --out " + big + "baked", 1, "changes, written to"},
      {"validate " + big + "baked/twin_names.json", 1, "balls/ball 5:SpriteRenderer"},
      // A FormatText writing "{0}{0}" of its own result doubled the text every frame, until
      // run stopped after 9.5 s and 3.1 GB with std::bad_alloc.
      {"run " + kHostile + "format_doubling.json --frames 30", 1,
       "format_doubling.json: frame 18: error: doubler: FormatText in state 'grow': made a text "
       "longer than 1048576 bytes for the variable 's'; it is not stored, and the input keeps its "
       "value"},
      // Spirals whose edges cross one another by the thousand died in Box2D's pair search
      // (signal 11 after 18 s and 2.7 GB): static, on a dynamic body, and rebuilt by a hook.
      {"run " + kHostile + "crowded_spirals.json --input " + kHostile +
           "crowded_spirals.input.json",
       1,
       "crowded_spirals.json: frame 0: error: spiral: EdgeCollider2D gets no shape: more than "
       "1000000 pairs of colliders came to overlap since the last physics step"},
      {"run " + kHostile + "crowded_spirals.json --input " + kHostile +
           "crowded_spirals.input.json",
       1, "crowded_spirals.json: frame 0: error: wheel: EdgeCollider2D gets no shape"},
      {"run " + kHostile + "crowded_spirals.json --input " + kHostile +
           "crowded_spirals.input.json",
       1, "crowded_spirals.json: frame 3: error: track: EdgeCollider2D gets no shape"},
      // An event of 4 MB logged every frame: the machine's log took 4 GB.
      {"run " + big + "long_event.json --frames 1200", 0,
       "more bytes)' has no transition from 's'\n"},
      {"run " + big + "long_event.json --frames 1200", 0,
       "chatty log, 1202 entries (the last 40):"},
      // A master of scale 1e-45: the child's local scale became 1 / 1e-45 = infinity, and the
      // trace wrote "scale":[null,null,null].
      {"run " + kHostile + "tiny_master.json --frames 3 --trace " + big + "tiny.trace", 0,
       "tiny_master.json: frame 0: warning: paddle/bounds_collider_2D: a scale that is not a "
       "finite number was not applied"},
      // An arc of radius 1e20 x 1e20 baked "Infinity" into its outline, over the file, which
      // then did not load.
      {"bake " + big + "huge_arc.json", 1,
       "huge_arc.json: bowl: EdgeCollider2D.points[0][0]: expected a finite number, found "
       "\"Infinity\""},
      {"bake " + big + "huge_arc.json", 1,
       "huge_arc.json: not written: the baked scene would not load again; the file is left as "
       "it was"},
      // A master scaled to 0 when its box's child is made: the child got a local scale of 0 and
      // stayed flat when the master grew back; the ball fell through.
      {"run " + kHostile + "flat_master.json --frames 120", 0,
       "landed: 'waiting' -> 'landed' on 'landed'"},
      // A damaged step table was replaced without a word.
      {"run " + kHostile + "damaged_steps.json --frames 1", 0,
       "damaged_steps.json: frame 0: warning: bowl: Arc_Collider_2D smoot_data is not the "
       "eight-entry step table; it is filled again"},
      // A key or a click counted two events towards the million: this script of 1,000,000
      // was refused.
      {"run " + kTiny + " --input " + kHostile + "event_cap.input.json --frames 3", 0,
       "tiny.json: 3 frames; bodies: 1 moving; 2 presses, 1 key"},
      // One bad file in the gallery's folder stopped the whole gallery.
      {"demo --scenes " + big + "gallery --out " + big + "out", 2,
       "gallery/broken.json:1:2: /: number 1e400"},
      {"demo --scenes " + big + "gallery --out " + big + "out", 2,
       "scripted.input.json:2:65: /events/0/drag/frames"},
      {"demo --scenes " + big + "gallery --out " + big + "out", 2, "\ntiny         300"},
      // Under the sanitizer build, drawing text (fontconfig's caches) ended play and run with a
      // leak report and exit status 1.
      {"run " + std::string(P2D_SOURCE_DIR) + "/scenes/drag.json --frames 3 --snapshot " + big +
           "drag.png",
       0, "3 frames", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun r = run_player(c.args, c.bare ? "env -u LSAN_OPTIONS " : "");
    // Some outputs hold lines of kilobytes: enough of them to see what went wrong.
    EXPECT_EQ(r.status, c.status) << r.output.substr(0, 4000);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("unexpected error"), std::string::npos) << r.output.substr(0, 4000);
  }
  // A bake that refuses leaves the file as it was.
  std::string before, after;
  std::getline(std::ifstream(kHostile + "huge_arc.json"), before, '\0');
  std::getline(std::ifstream(dir / "huge_arc.json"), after, '\0');
  EXPECT_EQ(after, before);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace p2d::app
