// Command files: what is read as a command and what is refused with its place, and a run of the
// window's edits without a window.
#include "editor/command_file.h"

#include "app/registry.h"
#include "platform/physics/polygon_collider_2d.h"

#include <gtest/gtest.h>

namespace p2d::editor {
namespace {

// Each text has to make read_commands return false, and the first error has to contain the
// expected words. A place is the file name, then line and column from 1, then the command's index
// from 0. In the second case the brace follows a newline and one space, so it is at 2:2 and the
// command is /0.
TEST(CommandFile, RefusesWhatIsNoListOfCommandsAtItsPlace) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {R"({"select": "a"})", "a command file is a JSON array"},
      {"[\n {\"select\": \"a\", \"rename\": \"b\"}]",
       "commands.json:2:2: /0: a command is an object with one key"},
      {"[{\"selekt\": \"a\"}]", "unknown command 'selekt' (did you mean 'select'?)"},
      {"[{\"select\": \"a\"}, 3]", "/1: a command is an object"},
      {"[{\"select\": \"a\"", "commands.json:1:"},
  };
  for (const Case& c : cases) {
    std::vector<Command> commands;
    std::vector<SceneFileError> errors;
    EXPECT_FALSE(read_commands(c.text, "commands.json", commands, errors)) << c.text;
    // front() on an empty vector is undefined, so the test has to stop here if no error was
    // reported.
    ASSERT_FALSE(errors.empty()) << c.text;
    EXPECT_NE(errors.front().to_string().find(c.says), std::string::npos)
        << errors.front().to_string();
  }
}

TEST(CommandFile, RunsTheEditsAndStopsAtTheFirstThatCannotApply) {
  EditModel model(app::player_registry());
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(model.open(std::string(P2D_SOURCE_DIR) + "/scenes/colliders_edit.json", errors));
  const char* text = R"([
    {"select": "shapes/ramp"},
    {"set": {"component": "Skew_Collider_2D", "field": "width", "value": 3}},
    {"set": {"field": "position", "value": [-6, 0.5]}},
    {"add_object": {"name": "marker", "parent": "shapes"}},
    {"add_component": "SpriteRenderer"},
    {"set": {"component": "SpriteRenderer", "field": "color", "value": "#ff0000"}},
    {"duplicate": "shapes/marker"},
    {"reparent": {"object": "shapes/marker 2", "parent": null}},
    {"delete": "shapes/mound"},
    {"undo": 1},
    {"select": "shapes/mound"},
    {"rename": "hill"},
    {"undo": 2},
    {"redo": 1},
    {"save": "out.json"},
    {"remove_component": {"type": "SpriteRenderer", "index": 0}},
    {"set": {"component": "Skew_Collider_2D", "field": "width", "value": "wide"}}
  ])";
  std::vector<Command> commands;
  ASSERT_TRUE(read_commands(text, "edits.json", commands, errors));
  ASSERT_EQ(commands.size(), 17u);
  std::vector<PendingSave> saves;
  std::string error;
  EXPECT_FALSE(apply_commands(model, commands, saves, error));
  EXPECT_EQ(error, "edits.json:18:5: command 16 (set): 'marker 2' has no Skew_Collider_2D");
  // Everything before it applied; the save only collected its text.
  const Scene& s = model.scene();
  // Point 2 is a right-hand corner of an outline centred on the object, so the width of 3 puts it
  // at 1.5.
  EXPECT_FLOAT_EQ(s.find("shapes/ramp")->get_component<PolygonCollider2D>()->points()[2].x, 1.5f);
  EXPECT_EQ(s.find("shapes/ramp")->transform().local_position(), (Vec3{-6, 0.5f, 0}));
  // Found at the root, not under shapes, because the redo applied the reparent to null again.
  EXPECT_NE(s.find("marker 2"), nullptr);
  EXPECT_NE(s.find("shapes/mound"), nullptr);  // the delete undone, the rename undone again
  EXPECT_EQ(s.find("shapes/hill"), nullptr);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].file, "out.json");
  EXPECT_NE(saves[0].text.find("\"name\": \"marker 2\""), std::string::npos);
  // The duplicate had taken over the marker's SpriteRenderer, and command 15 removed it after the
  // save.
  EXPECT_EQ(s.find("marker 2")->get_component("SpriteRenderer"), nullptr);

  // These run on the model as the list above left it. The ones that name no object act on the
  // selection.
  struct Case {
    const char* command;
    const char* says;
  } cases[] = {
      {R"({"select": "shapes/rampe"})", "no object 'shapes/rampe' (did you mean 'shapes/ramp'?)"},
      {R"({"undo": 50})", "only "},
      {R"({"set": {"component": "Camera", "field": "x", "value": 1}})", "has no Camera"},
      {R"({"set": {"field": "layer", "value": 40}})", "layer:"},
      {R"({"set": {"feild": "layer", "value": 4}})", "unknown key 'feild' (did you mean 'field'?)"},
      {R"({"add_object": {"name": "ball 1", "parent": "balls"}})", "already has an object named"},
      {R"({"reparent": {"object": "shapes", "parent": "shapes/ramp"}})", "under its own child"},
      {R"({"remove_component": "PolygonCollider2D"})", "requires PolygonCollider2D"},
      {R"({"save": "/"})", "exists and is no scene file"},
  };
  ASSERT_TRUE(model.select("shapes/ramp"));
  for (const Case& c : cases) {
    std::vector<Command> one;
    // Reading has to succeed even for the misspelt 'feild': the keys inside a command are checked
    // only when it is applied.
    ASSERT_TRUE(read_commands(std::string("[") + c.command + "]", "e.json", one, errors))
        << c.command;
    const EditResult r = apply_command(model, one[0], saves);
    EXPECT_FALSE(r) << c.command;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    // A command may move the selection, so the ramp is selected again for the next case.
    model.select("shapes/ramp");
  }
}

}  // namespace
}  // namespace p2d::editor
