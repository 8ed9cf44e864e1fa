// Bake: scenes/colliders_edit.json, written without outlines, bakes to the fixture checked in
// beside this test and plays exactly as that baked form; `bake` writes in place or into a folder;
// validation reports the shapes the physics cannot take as they are. What the demo scenes show is
// checked by their rows in tests/app/demo_scenes_test.cpp.
#include "test_support.h"

#include "app/bake.h"
#include "app/registry.h"
#include "app/tools.h"
#include "platform/io/scene_file.h"
#include "platform/physics/polygon_collider_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace p2d::colliders {
namespace {

namespace fs = std::filesystem;

const fs::path kScenes = fs::path(P2D_SOURCE_DIR) / "scenes";
const fs::path kFixtures = fs::path(P2D_SOURCE_DIR) / "tests/colliders/fixtures";

using testing::read_file;
using testing::temp_dir;

TEST(Bake, TheEditSceneBakesToTheFixtureAndBakingAgainChangesNothing) {
  const app::BakeResult r =
      app::bake_scene((kScenes / "colliders_edit.json").string(), app::player_registry());
  ASSERT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.text, read_file(kFixtures / "colliders_edit.baked.json"));
  const std::vector<std::string> some = {
      "shapes/ramp: Skew_Collider_2D.polyCol2D: default -> \"shapes/ramp\"",
      "shapes/ramp: PolygonCollider2D.points: default -> [4 items]",
      "shapes/bowl: EdgeCollider2D.points: default -> [129 items]",
      "shapes/bowl: Arc_Collider_2D.smoot_data: default -> [8 items]",
      "shapes/spiral: EdgeCollider2D.points: default -> [70 items]"};
  for (const std::string& c : some) {
    EXPECT_NE(std::find(r.changes.begin(), r.changes.end(), c), r.changes.end()) << c;
  }
  const app::BakeResult again =
      app::bake_scene((kFixtures / "colliders_edit.baked.json").string(), app::player_registry());
  EXPECT_TRUE(again.changes.empty());
  EXPECT_EQ(again.text, r.text);
}

// The first enable builds the outlines a hand-written scene lacks; the shapes are built once the
// load is over, so the world is the one the baked file gives, bit for bit.
TEST(Bake, AHandWrittenSceneWithoutOutlinesPlaysAsItsBakedForm) {
  SceneLoad written = load_scene(kScenes / "colliders_edit.json", app::player_registry());
  SceneLoad baked = load_scene(kFixtures / "colliders_edit.baked.json", app::player_registry());
  ASSERT_TRUE(written);
  ASSERT_TRUE(baked);
  for (int i = 0; i < 240; ++i) {
    written.scene->frame(1.0f / 60);
    baked.scene->frame(1.0f / 60);
  }
  const auto a = written.scene->objects();
  const auto b = baked.scene->objects();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->transform().position(), b[i]->transform().position()) << a[i]->path();
  }
}

TEST(Bake, WritesInPlaceOrIntoAFolderAndSaysWhat) {
  const fs::path dir = temp_dir("bake");
  const fs::path copy = dir / "edit.json";
  fs::copy_file(kScenes / "colliders_edit.json", copy);
  const fs::path script = dir / "edit.input.json";
  fs::copy_file(kScenes / "colliders_edit.input.json", script);
  // The scene's images come along: validation, which bake runs, checks every image path.
  fs::copy(kScenes / "images", dir / "images");
  std::ostringstream out, err;
  EXPECT_EQ(
      app::bake_scenes({copy.string(), script.string()}, "", app::player_registry(), out, err), 0);
  EXPECT_EQ(read_file(copy), read_file(kFixtures / "colliders_edit.baked.json"));
  EXPECT_NE(out.str().find(copy.string() + ": 14 changes, written to " + copy.string()),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(script.string() + ": an input script, nothing to bake"),
            std::string::npos);
  EXPECT_TRUE(err.str().empty()) << err.str();

  // Baked already: left as it is in place, written all the same into a folder.
  std::ostringstream out2, err2;
  EXPECT_EQ(
      app::bake_scenes({copy.string()}, (dir / "out").string(), app::player_registry(), out2, err2),
      0);
  EXPECT_EQ(read_file(dir / "out" / "edit.json"), read_file(copy));
  std::ostringstream out3, err3;
  EXPECT_EQ(app::bake_scenes({copy.string()}, "", app::player_registry(), out3, err3), 0);
  EXPECT_EQ(out3.str(), copy.string() + ": unchanged\n");

  // Files that do not load, and two scenes of one name for one folder.
  std::ostringstream out4, err4;
  EXPECT_EQ(
      app::bake_scenes({(dir / "missing.json").string()}, "", app::player_registry(), out4, err4),
      2);
  EXPECT_NE(err4.str().find("missing.json"), std::string::npos);
  fs::create_directories(dir / "other");
  fs::copy_file(copy, dir / "other" / "edit.json");
  std::ostringstream out5, err5;
  EXPECT_EQ(app::bake_scenes({copy.string(), (dir / "other" / "edit.json").string()},
                             (dir / "out").string(), app::player_registry(), out5, err5),
            2);
  EXPECT_NE(err5.str().find("two scenes named edit.json"), std::string::npos) << err5.str();
  fs::remove_all(dir);
}

// A scene's templates are baked first, each once, and written beside the baked scene at their
// paths from its folder; the copies then store only their references and what differs.
TEST(Bake, TemplatesAreBakedFirstAndTheBakedSceneFindsThem) {
  const fs::path dir = temp_dir("bake_templates");
  fs::create_directories(dir / "templates/parts");
  const std::string head = R"({"format": "puzzle2d-scene", "version": 1, "objects": [)";
  std::ofstream(dir / "templates/parts/wedge.json")
      << head + R"({"name": "wedge", "components": [
           {"type": "Skew_Collider_2D", "width": 1, "height": 0.5, "top_balance": 0.2}]}]})";
  std::ofstream(dir / "templates/ramp.json")
      << head + R"({"name": "ramp", "components": [
           {"type": "Skew_Collider_2D", "width": 3, "height": 1, "skew_top": -1}],
         "children": [{"name": "tip", "template": "parts/wedge.json", "position": [1, 1]}]}]})";
  std::ofstream(dir / "level.json")
      << head + R"({"name": "a", "template": "templates/ramp.json"},
                   {"name": "b", "template": "templates/ramp.json", "position": [4, 0]}]})";
  std::ostringstream out, err;
  EXPECT_EQ(app::bake_scenes({(dir / "level.json").string()}, (dir / "out").string(),
                             app::player_registry(), out, err),
            0)
      << err.str();
  EXPECT_TRUE(err.str().empty()) << err.str();
  // Each template once, the innermost first, at its place under the folder.
  const std::string said = out.str();
  const std::size_t wedge = said.find("wedge.json: ");
  const std::size_t ramp = said.find("ramp.json: ");
  const std::size_t level = said.find("level.json: ");
  ASSERT_NE(wedge, std::string::npos) << said;
  EXPECT_LT(wedge, ramp) << said;
  EXPECT_LT(ramp, level) << said;
  EXPECT_EQ(said.find("ramp.json: ", ramp + 1), std::string::npos) << said;
  const std::string baked_ramp = read_file(dir / "out/templates/ramp.json");
  EXPECT_NE(baked_ramp.find("PolygonCollider2D"), std::string::npos) << baked_ramp;
  EXPECT_NE(read_file(dir / "out/templates/parts/wedge.json").find("PolygonCollider2D"),
            std::string::npos);
  // The copies carry no outline of their own: the baked template gives it.
  const std::string baked_level = read_file(dir / "out/level.json");
  EXPECT_EQ(baked_level.find("PolygonCollider2D"), std::string::npos) << baked_level;
  SceneLoad loaded = load_scene(dir / "out/level.json", app::player_registry());
  for (const auto& e : loaded.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.scene->find("b/tip")->get_component<PolygonCollider2D>(), nullptr);

  // In place: the templates are rewritten with their outlines; baking again changes nothing.
  std::ostringstream out2, err2;
  EXPECT_EQ(app::bake_scenes({(dir / "level.json").string()}, "", app::player_registry(), out2,
                             err2),
            0)
      << err2.str();
  EXPECT_EQ(read_file(dir / "templates/ramp.json"), baked_ramp);
  std::ostringstream out3, err3;
  EXPECT_EQ(app::bake_scenes({(dir / "level.json").string()}, "", app::player_registry(), out3,
                             err3),
            0);
  const std::string again = out3.str();
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 3) << again;
  EXPECT_EQ(again.find("written"), std::string::npos) << again;
  fs::remove_all(dir);
}

TEST(Validate, ReportsTheShapesThePhysicsCannotTakeAsTheyAre) {
  std::ostringstream out, err;
  EXPECT_EQ(app::validate_scenes({(kFixtures / "bad_shapes.json").string()}, app::player_registry(),
                                 out, err),
            1);
  for (const char* object : {"tiny arc", "sharp skew", "crossed skew", "rough arc", "short spiral",
                             "fine spiral", "frame", "wind"}) {
    EXPECT_NE(err.str().find(std::string(": ") + object + ":"), std::string::npos) << object;
  }
}

}  // namespace
}  // namespace p2d::colliders
