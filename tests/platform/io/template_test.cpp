// Templates: copies made from a template file with overrides, the writer's reference plus
// differences, and the located errors of references that cannot be copied.
#include "platform/io/scene_check.h"
#include "platform/io/scene_file.h"
#include "platform/io/template_files.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/surface_material.h"
#include "platform/render/animation.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_button.h"
#include "platform/state/list_proxy.h"
#include "platform/state/state_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace p2d {
namespace {

const std::string kHead = R"({"format": "puzzle2d-scene", "version": 1, )";

// A coin: a sprite, a trigger of the template's own material, two clips, a button whose hook
// and a machine whose action name the template's own objects, a child, and an action that adds
// to the list of the scene's "bank".
const std::string kCoin = kHead + R"(
 "materials": {"shiny": {"friction": 0.1, "bounciness": 0.9}},
 "outside": ["bank"],
 "objects": [{"name": "coin", "tag": "Coin",
  "components": [
   {"type": "SpriteRenderer", "size": [0.5, 0.5], "color": "#ffcc00"},
   {"type": "CircleCollider2D", "radius": 0.25, "is_trigger": true, "material": "shiny"},
   {"type": "AnimationClip", "name": "spin", "property": "rotation", "keys": [[0, 0, 0], [0, 0, 360]]},
   {"type": "AnimationClip", "name": "pop", "property": "scale", "keys": [[1, 1, 1], [2, 2, 2]]},
   {"type": "UIButton", "on_click": [{"object": "coin/glow", "component": "SpriteRenderer",
                                      "operation": "set_color", "argument": "#ff0000"}]},
   {"type": "StateMachine", "start": "idle",
    "variables": [{"name": "value", "kind": "int", "value": 1}],
    "states": [{"name": "idle", "actions": [
      {"type": "ListAdd", "gameObject": "coin/glow", "value": {"var": "value"}},
      {"type": "ListAdd", "gameObject": "bank", "value": {"var": "value"}}]}]}],
  "children": [{"name": "glow", "position": [0, 0.3],
                "components": [{"type": "SpriteRenderer"}, {"type": "ListProxy"}]}]}]})";

struct Files {
  std::map<std::string, std::string> texts;
  SceneLoad load(const std::string& scene, bool playing = true) const {
    SceneLoadOptions o;
    o.playing = playing;
    o.template_texts = &texts;
    o.templates_from_files = false;
    return load_scene_text(scene, "level.json", "levels", engine_registry(), o);
  }
};

std::string level(const std::string& objects) { return kHead + R"("objects": [)" + objects + "]}"; }

// A level with the bank the coin adds to.
std::string bank_level(const std::string& objects) {
  return level(R"({"name": "bank", "components": [{"type": "ListProxy"}]}, )" + objects);
}

TEST(Templates, CopiesTakeEverythingTheyDoNotOverride) {
  Files f;
  f.texts["templates/coin.json"] = kCoin;
  SceneLoad r = f.load(bank_level(R"(
    {"name": "coin 1", "template": "templates/coin.json", "position": [1, 0]},
    {"name": "coin 2", "template": "templates/coin.json", "position": [2, 0], "tag": "Gold",
     "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]},
                    {"type": "AnimationClip"}, {"type": "AnimationClip", "duration": 3},
                    {"type": "Animation", "play_at_start": "pop"}],
     "children": [{"name": "glow", "position": [0, 1]}, {"name": "extra"}]})"));
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  Scene& s = *r.scene;
  SceneObject* one = s.find("coin 1");
  SceneObject* two = s.find("coin 2");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->tag(), "Coin");
  EXPECT_EQ(two->tag(), "Gold");
  EXPECT_EQ(two->transform().local_position(), (Vec3{2, 0, 0}));
  // The override sets the colour only; the size is the template's.
  auto* sprite = two->get_component<SpriteRenderer>();
  EXPECT_EQ(sprite->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(sprite->size(), (Vec2{0.5f, 0.5f}));
  EXPECT_NEAR(one->get_component<SpriteRenderer>()->color().g, 0.8f, 1e-6f);
  // The k-th entry of a type overrides the template's k-th; a type the template lacks is added.
  const auto clips = two->get_components<AnimationClip>();
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->duration(), 1);
  EXPECT_EQ(clips[1]->duration(), 3);
  EXPECT_EQ(clips[1]->clip_name(), "pop");
  EXPECT_NE(two->get_component<Animation>(), nullptr);
  EXPECT_EQ(one->get_component<Animation>(), nullptr);
  // A child entry of a template child's name overrides it; another name adds a child.
  EXPECT_EQ(s.find("coin 2/glow")->transform().local_position(), (Vec3{0, 1, 0}));
  EXPECT_EQ(s.find("coin 1/glow")->transform().local_position(), (Vec3{0, 0.3f, 0}));
  EXPECT_NE(s.find("coin 2/extra"), nullptr);
  EXPECT_EQ(two->children().size(), 2u);
  // The template's material comes with it.
  EXPECT_EQ(one->get_component<CircleCollider2D>()->material()->bounciness, 0.9f);

  // The template's paths name each copy's own objects.
  one->get_component<UIButton>()->click();
  EXPECT_EQ(s.find("coin 1/glow")->get_component<SpriteRenderer>()->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(s.find("coin 2/glow")->get_component<SpriteRenderer>()->color(), (Color{1, 1, 1, 1}));
  s.frame(1.0f / 60);
  EXPECT_EQ(s.find("coin 1/glow")->get_component<ListProxy>()->count(), 1);
  EXPECT_EQ(s.find("coin 2/glow")->get_component<ListProxy>()->count(), 1);
  // A path that does not start at the template's root names the scene's object.
  EXPECT_EQ(s.find("bank")->get_component<ListProxy>()->count(), 2);
  EXPECT_EQ(s.find("coin 1")->get_component<StateMachine>()->current_state_name(), "idle");
}

TEST(Templates, TheWriterSavesTheReferenceAndWhatDiffers) {
  Files f;
  f.texts["templates/coin.json"] = kCoin;
  const std::string text = bank_level(R"(
    {"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "coin 1", "template": "templates/coin.json", "position": [1, 0]},
    {"name": "coin 2", "template": "templates/coin.json",
     "components": [{"type": "AnimationClip"}, {"type": "AnimationClip", "duration": 3},
                    {"type": "AnimationClip", "name": "third"}],
     "children": [{"name": "glow", "position": [0, 1]}, {"name": "spark"}]})");
  SceneLoad r = f.load(text, false);
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  // Changed after loading: a template child's field, a template component's field.
  r.scene->find("coin 1/glow")->transform().set_local_position({5, 5, 0});
  r.scene->find("coin 1")->get_component<SpriteRenderer>()->set_size({1, 1});
  const std::string saved = save_scene(*r.scene);
  EXPECT_EQ(saved.find("shiny"), std::string::npos) << "the template's material is the template's";
  EXPECT_EQ(saved.find("ListAdd"), std::string::npos) << "nothing the copies left alone";
  EXPECT_EQ(saved.find("on_click"), std::string::npos) << "a reference to the copy's own object";
  EXPECT_EQ(saved.find("states"), std::string::npos) << "a reference to the scene's object";

  const nlohmann::json j = nlohmann::json::parse(saved);
  const nlohmann::json& coin1 = j["objects"][2];
  EXPECT_EQ(coin1["template"], "templates/coin.json");
  EXPECT_EQ(coin1["components"],
            nlohmann::json::parse(R"([{"type": "SpriteRenderer", "size": [1.0, 1.0]}])"));
  EXPECT_EQ(coin1["children"],
            nlohmann::json::parse(R"([{"name": "glow", "position": [5.0, 5.0, 0.0]}])"));
  // Entries for every clip up to the one that differs, the added one after; the changed
  // template child, then the added one.
  const nlohmann::json& coin2 = j["objects"][3];
  ASSERT_EQ(coin2["components"].size(), 3u);
  EXPECT_EQ(coin2["components"][0], nlohmann::json::parse(R"({"type": "AnimationClip"})"));
  EXPECT_EQ(coin2["components"][1]["duration"], 3.0);
  EXPECT_EQ(coin2["components"][2]["name"], "third");
  ASSERT_EQ(coin2["children"].size(), 2u);
  EXPECT_EQ(coin2["children"][1], nlohmann::json::parse(R"({"name": "spark"})"));

  // Load, save, load gives the same text and the same copies.
  SceneLoad again = f.load(saved, false);
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string() << "\n" << saved;
  ASSERT_TRUE(again);
  EXPECT_EQ(save_scene(*again.scene), saved);
  EXPECT_EQ(again.scene->find("coin 2")->children().size(), 2u);
  EXPECT_EQ(again.scene->find("coin 2")->get_components<AnimationClip>().size(), 3u);

  // Changing the template changes every copy, in all it does not override.
  std::string bigger = kCoin;
  bigger.replace(bigger.find("[0.5, 0.5]"), 10, "[0.7, 0.7]");
  f.texts["templates/coin.json"] = bigger;
  SceneLoad changed = f.load(saved, false);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed.scene->find("coin 2")->get_component<SpriteRenderer>()->size(),
            (Vec2{0.7f, 0.7f}));
  EXPECT_EQ(changed.scene->find("coin 1")->get_component<SpriteRenderer>()->size(), (Vec2{1, 1}));
}

TEST(Templates, NestedTemplatesPathsAndTheScenesOwnMaterials) {
  Files f;
  // A gem copies the coin, from the gem's own folder; the level names its own "shiny".
  f.texts["templates/coin.json"] = kCoin;
  f.texts["templates/gems/gem.json"] = kHead + R"("outside": ["bank"], "objects": [
     {"name": "gem", "children": [{"name": "core", "template": "../coin.json",
                                   "components": [{"type": "CircleCollider2D", "radius": 0.5}]}]}]})";
  const std::string text = kHead + R"("materials": {"shiny": {"bounciness": 0.2}}, "objects": [
     {"name": "bank"},
     {"name": "gem", "template": "templates/gems/gem.json",
      "children": [{"name": "core", "children": [{"name": "glow", "tag": "Lit"}]}]}]})";
  SceneLoad r = f.load(text, false);
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  SceneObject* core = r.scene->find("gem/core");
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->get_component<CircleCollider2D>()->radius(), 0.5f);
  EXPECT_EQ(core->get_component<CircleCollider2D>()->material()->bounciness, 0.2f);
  EXPECT_EQ(r.scene->find("gem/core/glow")->tag(), "Lit");
  const std::string saved = save_scene(*r.scene);
  SceneLoad again = f.load(saved, false);
  ASSERT_TRUE(again) << saved;
  EXPECT_EQ(save_scene(*again.scene), saved);
  EXPECT_NE(saved.find("\"bounciness\": 0.2"), std::string::npos);
  EXPECT_EQ(saved.find("radius"), std::string::npos) << saved;
}

TEST(Templates, ReferencesThatCannotBeCopiedAreLocatedErrors) {
  // clang-format off
  const struct {
    std::map<std::string, std::string> templates;
    std::string objects;
    std::string file;
    int line, column;
    std::string path, message_part;
  } cases[] = {
      {{}, "\n{\"name\": \"c\", \"template\": \"templates/none.json\"}",
       "level.json", 2, 27, "/objects/1/template", "template 'templates/none.json' does not load"},
      {{{"a.json", level(R"({"name": "a", "children": [{"template": "b.json"}]})")},
        {"b.json", level(R"({"name": "b", "template": "a.json"})")}},
       "\n{\"template\": \"a.json\"}",
       "levels/b.json", 1, 82, "/objects/0/template",
       "template 'a.json' includes itself: level.json -> a.json -> b.json -> a.json"},
      {{}, "\n{\"template\": \"level.json\"}",
       "level.json", 2, 14, "/objects/1/template", "includes itself: level.json -> level.json"},
      {{{"coin.json", kCoin}},
       "\n{\"template\": \"coin.json\", \"components\": [{\"type\": \"SpriteRenderer\", "
       "\"colour\": [1, 0, 0]}]}",
       "level.json", 2, 69, "/objects/1/components/0/colour",
       "the template's SpriteRenderer has no field 'colour' (did you mean 'color'?)"},
      {{{"two.json", level(R"({"name": "a"}, {"name": "b"})")}}, "\n{\"template\": \"two.json\"}",
       "levels/two.json", 1, 55, "/objects", "made of; this one has 2"},
      {{}, "\n{\"template\": \"../elsewhere/coin.json\"}",
       "level.json", 2, 14, "/objects/1/template", "leaves the scene's folder"},
      // A template's path that names nothing in the copy or in the scene, at its place.
      {{{"lamp.json", level(R"({"name": "lamp", "components": [{"type": "UIButton",
  "on_click": [{"object": "lamp/bulb", "component": "SpriteRenderer", "operation": "set_color"}]}]})")}},
       "\n{\"template\": \"lamp.json\"}",
       "levels/lamp.json", 2, 27, "/objects/0/components/0/on_click/0/object",
       "no object 'lamp/bulb'"},
      {{{"lamp.json", level(R"({"name": "lamp", "components": [{"type": "UIButton",
  "on_click": [{"object": "switch", "component": "SpriteRenderer", "operation": "set_color"}]}]})")}},
       "\n{\"template\": \"lamp.json\"}",
       "levels/lamp.json", 2, 27, "/objects/0/components/0/on_click/0/object",
       "no object 'switch' in the scene that copies the template (level.json)"},
  };
  // clang-format on
  for (const auto& c : cases) {
    Files f;
    f.texts = c.templates;
    f.texts.erase("level.json");
    SceneLoadOptions o;
    o.template_texts = &f.texts;
    o.templates_from_files = false;
    o.own_template_key = "level.json";
    SceneLoad r =
        load_scene_text(bank_level(c.objects), "level.json", "levels", engine_registry(), o);
    EXPECT_FALSE(r) << c.objects;
    ASSERT_FALSE(r.errors.empty()) << c.objects;
    const SceneFileError& e = r.errors.front();
    EXPECT_EQ(e.file, c.file) << e.to_string();
    EXPECT_EQ(e.line, c.line) << e.to_string();
    EXPECT_EQ(e.column, c.column) << e.to_string();
    EXPECT_EQ(e.path, c.path) << e.to_string();
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.to_string();
  }
}

TEST(Templates, CopiesOfCopiesAreBounded) {
  // Ten copies of ten copies of ... six levels would make a million objects from 600 bytes.
  Files f;
  for (int level_no = 0; level_no < 6; ++level_no) {
    std::string children;
    for (int i = 0; i < 10; ++i) {
      children += std::string(i ? "," : "") + R"({"template": "t)" + std::to_string(level_no + 1) +
                  R"(.json"})";
    }
    f.texts["t" + std::to_string(level_no) + ".json"] =
        level(R"({"name": "n", "children": [)" + children + "]}");
  }
  f.texts["t6.json"] = level(R"({"name": "leaf"})");
  SceneLoad r = f.load(level(R"({"template": "t0.json"})"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.errors.front().message.find("more than 100000 objects and components"),
            std::string::npos)
      << r.errors.front().to_string();

  // And seventeen templates, each copying the next, are too deep.
  Files deep;
  for (int i = 0; i < 17; ++i) {
    deep.texts["d" + std::to_string(i) + ".json"] = level(
        R"({"name": "d", "children": [{"template": "d)" + std::to_string(i + 1) + R"(.json"}]})");
  }
  deep.texts["d17.json"] = level(R"({"name": "end"})");
  SceneLoad d = deep.load(level(R"({"template": "d0.json"})"));
  ASSERT_FALSE(d);
  EXPECT_NE(d.errors.front().message.find("at most 16 levels deep"), std::string::npos)
      << d.errors.front().to_string();
}

// The level of twelve coins that docs/scene-format.md shows loads as it says: twelve copies,
// the big coin's value and its label.
TEST(Templates, TheTwelveCoinsOfTheDocsLoad) {
  std::ifstream in(std::string(P2D_SOURCE_DIR) + "/docs/scene-format.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = doc.find("## Templates");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> blocks;
  for (int i = 0; i < 2; ++i) {
    const std::size_t open = doc.find("```json\n", at);
    const std::size_t close = doc.find("```", open + 8);
    ASSERT_NE(close, std::string::npos);
    blocks.push_back(doc.substr(open + 8, close - open - 8));
    at = close + 3;
  }
  Files f;
  f.texts["templates/coin.json"] = blocks[1];
  SceneLoad r = f.load(blocks[0]);
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(r);
  int coins = 0;
  for (const SceneObject* o : r.scene->objects()) coins += o->tag() == "Coin";
  EXPECT_EQ(coins, 12);
  const StateMachine* big = r.scene->find("big coin")->get_component<StateMachine>();
  EXPECT_EQ(*big->variable("value")->value.get_if<int>(), 5);
  EXPECT_FALSE(r.scene->find("big coin/shine")->active_self());
  EXPECT_NE(r.scene->find("big coin/label"), nullptr);
  // Saved, the level is its copies' references and what differs.
  const std::string saved = save_scene(*r.scene);
  EXPECT_EQ(saved.find("ContactHooks2D"), std::string::npos) << saved;
}

TEST(Templates, TemplateFilesStayInsideTheScenesFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "p2d_template_files";
  fs::remove_all(dir);
  fs::create_directories(dir / "scene/templates");
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "scene/templates/coin.json") << kCoin;
  std::ofstream(dir / "outside/coin.json") << kCoin;
  fs::create_directory_symlink(dir / "outside", dir / "scene/link");
  std::ofstream(dir / "scene/level.json")
      << bank_level(R"({"name": "a", "template": "templates/coin.json"})");
  std::ofstream(dir / "scene/escape.json")
      << level(R"({"name": "a", "template": "link/coin.json"})");
  SceneLoad good = load_scene(dir / "scene/level.json", engine_registry());
  for (const auto& e : good.errors) ADD_FAILURE() << e.to_string();
  EXPECT_TRUE(good);
  // The template opened alone: its outside object is a placeholder, kept as a list.
  SceneLoad alone = load_scene(dir / "scene/templates/coin.json", engine_registry());
  for (const auto& e : alone.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(alone);
  const std::string saved = save_scene(*alone.scene);
  EXPECT_NE(saved.find("\"outside\": [\"bank\"]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"gameObject\": \"bank\""), std::string::npos) << saved;
  EXPECT_EQ(nlohmann::json::parse(saved)["objects"].size(), 1u);
  // A template that cannot be read is named for whoever fetches a scene's files (the page).
  std::ofstream(dir / "scene/lost.json")
      << level(R"({"name": "a", "template": "templates/gone.json"})");
  SceneLoad lost = load_scene(dir / "scene/lost.json", engine_registry());
  EXPECT_FALSE(lost);
  EXPECT_EQ(lost.missing_templates, std::vector<std::string>{"templates/gone.json"});
  // One that a template names, by its path from the scene's folder, once for all its copies.
  std::ofstream(dir / "scene/templates/box.json")
      << level(R"({"name": "box", "children": [{"name": "c", "template": "parts/lid.json"}]})");
  std::ofstream(dir / "scene/nested.json")
      << level(R"({"name": "a", "template": "templates/box.json"},
                  {"name": "b", "template": "templates/box.json"})");
  SceneLoad nested = load_scene(dir / "scene/nested.json", engine_registry());
  EXPECT_FALSE(nested);
  EXPECT_EQ(nested.missing_templates, std::vector<std::string>{"templates/parts/lid.json"});
  std::string said_where;
  for (const auto& e : nested.errors) said_where += e.to_string() + "\n";
  EXPECT_NE(said_where.find("templates/parts/lid.json"), std::string::npos) << said_where;
  // Every template that is there gives none.
  EXPECT_TRUE(good.missing_templates.empty());
  SceneLoad bad = load_scene(dir / "scene/escape.json", engine_registry());
  ASSERT_FALSE(bad);
  bool said = false;
  for (const auto& e : bad.errors)
    said |= e.message.find("leaves the scene's folder") != std::string::npos;
  EXPECT_TRUE(said) << bad.errors.front().to_string();

  // A scene of copies is saved where its templates are found: beside them it is written;
  // into another folder, where its copies would find no template, it is refused by name and
  // nothing is written there.
  std::vector<std::string> problems;
  const std::string text = save_scene(*good.scene);
  EXPECT_TRUE(write_scene_file(dir / "scene/level 2.json", text, engine_registry(), problems,
                               good.scene.get()));
  for (const auto& p : problems) ADD_FAILURE() << p;
  EXPECT_FALSE(write_scene_file(dir / "outside/level.json", text, engine_registry(), problems,
                                good.scene.get()));
  std::string why;
  for (const auto& p : problems) why += p + "\n";
  EXPECT_NE(why.find("a: template"), std::string::npos) << why;
  EXPECT_NE(why.find("templates/coin.json"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(dir / "outside/level.json"));
  // A folder that is not there is said as such.
  EXPECT_FALSE(write_scene_file(dir / "scene/none/level.json", text, engine_registry(), problems,
                                good.scene.get()));
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.back().find("No such file or directory"), std::string::npos)
      << problems.back();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace p2d
