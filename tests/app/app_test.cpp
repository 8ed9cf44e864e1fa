// The puzzle2d program as a designer and a build server use it: exit codes and messages of each
// command, repeatable traces, the demo folder, and the window under a real X server.
#include "loop/input_script.h"
#include "registry_expectations.h"
#include "test_support.h"

#include "app/demo.h"
#include "app/registry.h"
#include "app/run.h"
#include "platform/io/scene_file.h"
#include "platform/painter/painter.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace p2d::app {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(P2D_SOURCE_DIR) + "/tests/app/fixtures/";

using testing::CommandRun;
using testing::read_file;
using testing::run_command;
using testing::run_player;
using testing::temp_dir;

TEST(Cli, ExitCodesAndMessages) {
  const fs::path out = temp_dir("cli");
  const std::string tiny = kFixtures + "tiny.json";
  struct Case {
    std::string args;
    int status;
    std::string says;  // a piece of the output
  } cases[] = {
      {"run " + tiny + " --frames 5", 0, "5 frames"},
      {"run " + tiny + " --input " + kFixtures + "tiny.input.json", 0, "40 frames"},
      // The hash the determinism tests store (the falling row of demo_scenes_test.cpp).
      {"run " + std::string(P2D_SOURCE_DIR) + "/scenes/falling.json --input " +
           std::string(P2D_SOURCE_DIR) + "/scenes/falling.input.json --hash",
       0, "trace hash: 0x37a0c7b4bf3a26ad"},
      {"run", 2, "scene"},
      {"run " + tiny + " --frames -3", 2, "frames"},
      {"run " + tiny + " --dt 0", 2, "dt"},
      {"frobnicate", 2, "frobnicate"},
      {"run " + kFixtures + "missing.json", 2, "missing.json"},
      // Every error of the file in one pass, each with file, line, column and path.
      {"run " + kFixtures + "broken.json", 2, kFixtures + "broken.json:5:28: /objects/0/layer: "},
      {"run " + kFixtures + "broken.json", 2, "BoxCollider2D"},
      {"run " + kFixtures + "syntax.json", 2, kFixtures + "syntax.json:5:"},
      {"run " + tiny + " --input " + kFixtures + "bad.input.json", 2, "/events/0/key"},
      // An output that cannot be written fails the run.
      {"run " + tiny + " --frames 2 --snapshot /nonexistent-folder/x.png", 1, "x.png"},
      {"validate " + tiny, 0, "ok"},
      {"validate " + kFixtures + "tiny.input.json " + tiny, 0, "ok (input script)"},
      {"validate " + kFixtures + "bad.input.json", 2, "/events/0/key"},
      {"validate " + kFixtures + "problems.json", 1, "flat"},
      {"validate " + kFixtures + "broken.json " + tiny, 2, "broken.json:5"},
      {"bake " + tiny + " --out " + out.string(), 0, "written to " + out.string()},
      {"bake " + kFixtures + "missing.json", 2, "missing.json"},
      // A state action's editor check, at the action's place in the file.
      {"validate " + kFixtures + "machine_checks.json", 1,
       kFixtures + "machine_checks.json:10:12: /objects/0/components/0/states/0/actions/1: error: "
                   "SendEvent in state 'intro': sendEvent is not set"},
      {"components RigidBody2D", 0, "gravity_scale"},
      {"components Wait", 0, "finishEvent  StateEvent"},
      {"components", 0, "State actions"},
      {"components RigidBody", 2, "RigidBody2D"},  // the nearest name
      {"demo --scenes " + kFixtures + "missing --out " + out.string(), 2, "missing"},
      {"demo --jobs 0 --out " + out.string(), 2, "--jobs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun r = run_player(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  fs::remove_all(out);
}

// The ways a level stalls without a message, one fixture each, warned about at their places; the
// demo scenes give none.
TEST(Cli, ValidateWarnsAboutWhatStallsAFlow) {
  const std::string stalls = kFixtures + "stalls/";
  const struct {
    std::string fixture;
    std::string says;  // "" for no warning
  } cases[] = {
      {"finish_event_dropped.json",
       ":6:38: /objects/0/components/0/states/0/actions/0: warning: Wait in state 'intro': "
       "finishEvent sends 'done', which no transition of 'intro' (nor a global one) takes"},
      {"exit_on_finish.json",
       ":8:10: /objects/1/components/0/states/0/actions/0: warning: GameObjectShake2D in state "
       "'shake': exitOnFinish is on but exit is not set"},
      {"never_sent.json",
       ":6:8: /objects/0/components/0/states/0: warning: state 'wait': the transition on 'go' is "
       "never taken: no action, hook or FINISHED sends 'go'"},
      {"sent_by_a_hook.json", ""},
      {"target_none.json",
       ":5:47: /objects/0/components/0/states/0/actions/0: warning: SetCameraRect in state "
       "'split': gameObject is none: the action has nothing to work on"},
      {"target_lacks_component.json",
       ":6:46: /objects/1/components/0/states/0/actions/0: warning: PlayAnimation in state "
       "'open': gameObject 'door' has no Animation"},
      {"unreachable.json",
       ":8:8: /objects/0/components/0/states/2: warning: state 'bonus' is never entered: no "
       "transition from the start state 'intro' leads to it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const CommandRun r = run_player("validate " + stalls + c.fixture);
    EXPECT_EQ(r.status, c.says.empty() ? 0 : 1) << r.output;
    if (!c.says.empty()) {
      EXPECT_NE(r.output.find(stalls + c.fixture + c.says), std::string::npos) << r.output;
      // One warning per fixture: each row shows one way to stall.
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
  }
  const CommandRun demo = run_player("validate " + std::string(P2D_SOURCE_DIR) + "/scenes");
  EXPECT_EQ(demo.status, 0) << demo.output;
  EXPECT_EQ(demo.output.find("warning"), std::string::npos) << demo.output;
}

// --save-at writes the running scene after a frame: what moved where it is, what the game made
// marked as such (and left out when the file loads), references to it as none; a frame past the
// run is a bad argument.
TEST(Cli, SaveAtWritesTheRunningSceneThatLoadsAgain) {
  const fs::path dir = temp_dir("save_at");
  const fs::path scene = dir / "falling.json";
  std::ofstream(scene) << R"({"format": "puzzle2d-scene", "version": 1, "objects": [
    {"name": "sign", "components": [{"type": "SpriteRenderer", "size": [2, 1]},
                                    {"type": "_2D_Bound_Collider"}]},
    {"name": "ball", "position": [5, 3],
     "components": [{"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.5}]}]})";
  RunOptions o;
  o.scene = scene.string();
  o.frames = 20;
  o.save_at = 9;
  o.save_file = (dir / "saved.json").string();
  std::ostringstream err;
  ASSERT_EQ(run_headless(o, player_registry(), err).status, 0) << err.str();
  std::ifstream in(o.save_file);
  const nlohmann::json saved = nlohmann::json::parse(in);
  const nlohmann::json& sign = saved["objects"][0];
  ASSERT_EQ(sign["children"].size(), 1u);
  EXPECT_EQ(sign["children"][0]["name"], "bounds_collider_2D");
  EXPECT_EQ(sign["children"][0]["transient"], true);
  EXPECT_LT(saved["objects"][1]["position"][1].get<float>(), 3.0f);
  // It loads, without the child the bound collider makes again when it starts.
  SceneLoad again = load_scene(o.save_file, player_registry());
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.scene->find("sign")->children().empty());

  o.save_at = 20;
  std::ostringstream late;
  EXPECT_EQ(run_headless(o, player_registry(), late).status, 2);
  EXPECT_NE(late.str().find("--save-at 20: the run has 20 frames (0 to 19)"), std::string::npos)
      << late.str();
  fs::remove_all(dir);
}

// An action's error reaches standard error during a run, with the machine's own log off, once
// however often the action repeats it; the run fails, as for any error in the scene's log.
TEST(Cli, ActionErrorsReachStandardError) {
  const CommandRun r = run_player("run " + kFixtures + "action_error.json --frames 30");
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string line =
      "action_error.json: frame 0: error: flow in state 'show': SetText: "
      "'sign' has no TextLabel";
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(line), r.output.rfind(line)) << r.output;
}

// No input ends the program with a signal: a folder, a missing file, a file it may not read and
// a binary file, given to every command that reads a file, each get a message naming the file
// and why, and exit status 2 (or 0 where a folder is what the command checks).
TEST(Cli, FoldersMissingUnreadableAndBinaryFilesGetAMessage) {
  const fs::path dir = temp_dir("bad_input");
  const std::string folder = (dir / "scenes").string();
  fs::create_directories(dir / "scenes" / "more");
  fs::copy(kFixtures + "tiny.json", dir / "scenes" / "tiny.json");
  fs::copy(kFixtures + "tiny.input.json", dir / "scenes" / "more" / "tiny.input.json");
  const std::string missing = (dir / "nosuch.json").string();
  const std::string unreadable = (dir / "locked.json").string();
  fs::copy(kFixtures + "tiny.json", unreadable);
  fs::permissions(unreadable, fs::perms::none);
  const std::string binary = (dir / "binary.json").string();
  {
    std::ofstream out(binary, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 131 + 7) & 0xFF));
  }
  // Root reads any file: the unreadable cases then run the player as the user "nobody".
  std::string as_user;
  if (geteuid() == 0) {
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((as_user + "true").c_str()) != 0) as_user = "unavailable";
  }
  const std::string tiny = kFixtures + "tiny.json";
  struct Case {
    std::string args;
    int status;
    std::string says;
    bool as_other_user = false;
  } cases[] = {
      {"run " + folder, 2, folder + ": cannot read the file: Is a directory"},
      {"play " + folder, 2, folder + ": cannot read the file: Is a directory"},
      {"run " + tiny + " --input " + folder, 2, "directory"},
      {"demo --scenes " + tiny, 2, "is not a folder"},
      // A folder is checked file by file, every level down, input scripts as input scripts.
      {"validate " + folder, 0, "more/tiny.input.json: ok (input script)"},
      {"validate " + folder, 0, "scenes/tiny.json: ok"},
      {"run " + missing, 2, missing + ": cannot read the file: No such file or directory"},
      {"validate " + missing, 2, missing + ": cannot read the file: No such file or directory"},
      {"play " + missing, 2, missing + ": cannot read the file: No such file or directory"},
      {"run " + tiny + " --input " + missing, 2, "nosuch.json"},
      {"run " + unreadable, 2, unreadable + ": cannot read the file: Permission denied", true},
      {"validate " + unreadable, 2, unreadable + ": cannot read the file: Permission denied", true},
      {"run " + tiny + " --input " + unreadable, 2,
       unreadable + ": cannot read the input script: Permission denied", true},
      {"run " + binary, 2, binary + ":1:1: /: syntax error"},
      {"validate " + binary, 2, binary + ":1:1: /: syntax error"},
      {"run " + tiny + " --input " + binary, 2, binary + ":1:1: /: syntax error"},
      {"validate /dev/zero", 2, "/dev/zero: cannot read the file: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    if (c.as_other_user && as_user == "unavailable") continue;
    const CommandRun r = run_player(c.args, c.as_other_user ? as_user : "");
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("terminate"), std::string::npos) << r.output;
  }
  // An empty folder has nothing to check: said so, and not a success.
  fs::create_directories(dir / "empty");
  const CommandRun empty = run_player("validate " + (dir / "empty").string());
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.output.find("no scene files (.json) in the folder"), std::string::npos);
  fs::remove_all(dir);
}

TEST(Cli, SchemaIsJsonThatDescribesTheRegistry) {
  const CommandRun r = run_player("schema");
  ASSERT_EQ(r.status, 0);
  const nlohmann::json schema = nlohmann::json::parse(r.output, nullptr, false);
  ASSERT_FALSE(schema.is_discarded()) << r.output.substr(0, 400);
  EXPECT_TRUE(schema.contains("$schema"));
  // Every registered component type can be completed by an editor.
  const std::string text = schema.dump();
  for (const auto& t : player_registry().types()) {
    if (t->create) {
      EXPECT_NE(text.find("\"" + t->name + "\""), std::string::npos) << t->name;
    }
  }
}

TEST(Registry, EveryStoredFieldOfEveryTypeIsDescribed) {
  std::string list;
  for (const std::string& p : p2d::testing::description_problems(player_registry())) {
    list += "\n  " + p;
  }
  EXPECT_TRUE(list.empty()) << "stored fields whose description is missing or unfit:" << list;
}

TEST(Run, PicturesOfEveryKthFrameAndTheLast) {
  const fs::path out = temp_dir("frames");
  RunOptions o;
  o.scene = kFixtures + "tiny.json";
  o.frames = 12;
  o.every = 5;
  o.frames_dir = (out / "frames").string();
  o.snapshot = (out / "last.png").string();
  o.gif = (out / "run.gif").string();
  std::ostringstream err;
  ASSERT_EQ(run_headless(o, player_registry(), err).status, 0) << err.str();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(o.frames_dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"frame_00000.png", "frame_00005.png", "frame_00010.png"}));
  PixelImage last;
  std::string error;
  ASSERT_TRUE(read_png(o.snapshot, last, error)) << error;
  EXPECT_EQ(last.width, 320);
  EXPECT_EQ(last.height, 180);
  EXPECT_GT(fs::file_size(o.gif), 0u);
  // The GIF is as readable as the PNGs beside it (giflib alone would make it owner-only).
  EXPECT_EQ(fs::status(o.gif).permissions(), fs::status(o.snapshot).permissions());
  fs::remove_all(out);
}

TEST(Run, SameArgumentsGiveTheSameTrace) {
  const fs::path out = temp_dir("trace");
  RunOptions o;
  o.scene = kFixtures + "tiny.json";
  o.input = kFixtures + "tiny.input.json";
  o.seed = 7;
  o.frames = 90;  // time for the ball to land and settle
  std::ostringstream err;
  o.trace = (out / "a.jsonl").string();
  ASSERT_EQ(run_headless(o, player_registry(), err).status, 0) << err.str();
  o.trace = (out / "b.jsonl").string();
  ASSERT_EQ(run_headless(o, player_registry(), err).status, 0) << err.str();
  const std::string a = read_file(out / "a.jsonl");
  EXPECT_EQ(a, read_file(out / "b.jsonl"));

  // One object per frame, with the ball falling onto the floor and coming to rest on it.
  std::istringstream lines(a);
  std::string line;
  int frames = 0;
  float last_y = 0;
  while (std::getline(lines, line)) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["frame"], frames);
    for (const auto& obj : j["objects"]) {
      if (obj["path"] == "ball") last_y = obj["position"][1];
    }
    ++frames;
  }
  EXPECT_EQ(frames, 90);
  EXPECT_NEAR(last_y, -1.25f, 0.05f);
  fs::remove_all(out);
}

// A scene reloaded during a scripted run sees the pointer where it was, as a real pointer
// stays, not at pixel (0, 0) until the script next moves it: the throw demo's ball keeps aiming
// at it.
TEST(Run, AfterAReloadThePointerStaysWhereItWas) {
  const fs::path dir = temp_dir("reload");
  std::ofstream(dir / "reload.input.json") << R"({"format": "puzzle2d-input", "version": 1,
    "frames": 12, "events": [{"frame": 1, "pointer": "move", "at": [700, 400]},
                             {"frame": 5, "key": "R"}]})";
  RunOptions o;
  o.scene = std::string(P2D_SOURCE_DIR) + "/scenes/throw.json";
  o.input = (dir / "reload.input.json").string();
  const Scene* first = nullptr;
  int after_reload = 0;
  o.on_frame = [&](Scene& s, long frame, bool) {
    if (frame == 0) first = &s;
    if (frame < 1) return;
    EXPECT_EQ(s.input().pointer_position(), Vec2(700, 400)) << "frame " << frame;
    if (&s != first) ++after_reload;
  };
  std::ostringstream err;
  const RunResult r = run_headless(o, player_registry(), err);
  EXPECT_EQ(r.status, 0) << err.str();
  EXPECT_EQ(r.outcome.count("reloads"), 1);
  EXPECT_EQ(after_reload, 6);
  fs::remove_all(dir);
}

// The level-flow demo: its machine goes through its states as the input script drives it, the
// trace shows the state in every frame, and two runs give the same trace.
TEST(Run, FlowDemoMachineFollowsTheScriptAndRepeats) {
  const fs::path out = temp_dir("flow");
  RunOptions o;
  o.scene = std::string(P2D_SOURCE_DIR) + "/scenes/flow.json";
  o.input = std::string(P2D_SOURCE_DIR) + "/scenes/flow.input.json";
  o.trace = (out / "a.jsonl").string();
  std::ostringstream err;
  const RunResult first = run_headless(o, player_registry(), err);
  ASSERT_EQ(first.status, 0) << err.str();
  o.trace = (out / "b.jsonl").string();
  const RunResult second = run_headless(o, player_registry(), err);
  ASSERT_EQ(second.status, 0) << err.str();
  const std::string a = read_file(out / "a.jsonl");
  EXPECT_EQ(a, read_file(out / "b.jsonl"));
  EXPECT_NE(first.summary.find("8 transitions"), std::string::npos) << first.summary;
  ASSERT_FALSE(first.machine_logs.empty());
  EXPECT_EQ(first.machine_logs.front(), "flow log, 11 entries:");

  // The states in the order the trace shows them, each once where it begins.
  std::vector<std::string> states;
  std::istringstream lines(a);
  std::string line;
  while (std::getline(lines, line)) {
    const auto j = nlohmann::json::parse(line);
    ASSERT_EQ(j["machines"].size(), 1u);
    const std::string state = j["machines"][0]["state"];
    if (states.empty() || states.back() != state) states.push_back(state);
  }
  // "restart" is entered and left in one frame, so no frame ends in it.
  EXPECT_EQ(states, (std::vector<std::string>{"intro", "waiting", "rolling", "won", "intro",
                                              "waiting", "rolling", "won"}));
  fs::remove_all(out);
}

TEST(InputScript, DamagedScriptsLoadOrFailCleanly) {
  const std::string script = R"({"format": "puzzle2d-input", "version": 1, "units": "world",
    "frames": 30, "events": [
      {"frame": 1, "pointer": "move", "at": [1, 2]}, {"frame": 2, "pointer": "press"},
      {"frame": 3, "drag": {"from": [0, 0], "to": [3, 1], "frames": 4}},
      {"frame": 9, "key": "Space"}, {"frame": 10, "key_down": "Left"}]})";
  for (std::size_t n = 0; n <= script.size(); ++n) {
    for (const std::string& text :
         {script.substr(0, n), script.substr(0, n) + "9" + script.substr(n)}) {
      InputScript out;
      std::vector<SceneFileError> errors;
      const bool ok = parse_input_script(text, "damaged.input.json", out, errors);
      EXPECT_EQ(ok, errors.empty()) << text;
      for (const ScriptEvent& e : out.events) EXPECT_GE(e.frame, 0) << text;
    }
  }
}

// The cap of 1,000,000 events counts a key or a click as one event, as a move or a press, and a
// drag as one per frame it spans (its press, its moves and its release).
TEST(InputScript, TheEventCapCountsAKeyOrAClickOnceAndADragPerFrame) {
  const auto parse = [](const std::string& events) {
    InputScript out;
    std::vector<SceneFileError> errors;
    parse_input_script(R"({"format": "puzzle2d-input", "version": 1, "events": [)" + events + "]}",
                       "cap.input.json", out, errors);
    return errors.empty() ? std::string("ok") : errors.front().to_string();
  };
  // 999,996 moves plus the press and the release: 999,998 events.
  const std::string drag =
      R"({"frame": 0, "drag": {"from": [0, 0], "to": [1, 1], "frames": 999996}})";
  EXPECT_EQ(parse(drag + R"(, {"frame": 5, "key": "A"}, {"frame": 6, "pointer": "click"})"), "ok");
  EXPECT_EQ(parse(drag + R"(, {"frame": 5, "key": "A"}, {"frame": 6, "pointer": "click"},
                           {"frame": 7, "key": "B"})"),
            "cap.input.json:2:28: /events/3: the script gives more than 1000000 events (a drag "
            "counts one per frame)");
}

TEST(Demo, WritesPicturesASheetAndATable) {
  const fs::path scenes = temp_dir("demo_scenes"), out = temp_dir("demo_out");
  fs::copy(kFixtures + "tiny.json", scenes / "tiny.json");
  fs::copy(kFixtures + "tiny.input.json", scenes / "tiny.input.json");
  DemoOptions o;
  o.scenes = scenes.string();
  o.out = (out / "gallery").string();
  std::ostringstream table, err;
  EXPECT_EQ(run_demo(o, player_registry(), table, err), 0) << err.str();
  for (const char* f : {"tiny.png", "tiny.gif", "contact_sheet.png"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(o.out) / f)) << f;
  }
  // The input script is not a scene of its own.
  EXPECT_FALSE(fs::exists(fs::path(o.out) / "tiny.input.png"));
  // A header, the scene's row with its frames, its time rounded with a unit and what happened
  // in counts, then the total.
  EXPECT_NE(table.str().find("scene"), std::string::npos);
  EXPECT_TRUE(std::regex_search(
      table.str(),
      std::regex(R"(\ntiny +40 +[0-9]+\.[0-9]{2} s  bodies: 1 moving; 1 press, 1 key\n)")))
      << table.str();
  EXPECT_TRUE(std::regex_search(table.str(), std::regex(R"(1 scene in [0-9]+\.[0-9]{2} s;)")))
      << table.str();
  fs::remove_all(scenes);
  fs::remove_all(out);
}

// Scenes run side by side write what they write one after the other, and the table keeps the
// scenes' order. Two copies of the depth-sorted pick run at once: its query keeps its working
// state in static fields.
TEST(Demo, ScenesRunAtOnceWriteWhatTheyWriteOneAfterTheOther) {
  const fs::path scenes = temp_dir("jobs_scenes"), out = temp_dir("jobs_out");
  const fs::path source = fs::path(P2D_SOURCE_DIR) / "scenes";
  for (const char* name : {"laser", "sorting_pick"}) {
    for (const char* suffix : {".json", ".input.json"}) {
      fs::copy(source / (std::string(name) + suffix), scenes / (std::string(name) + suffix));
    }
  }
  fs::copy(source / "images", scenes / "images", fs::copy_options::recursive);
  fs::copy(source / "sorting_pick.json", scenes / "sorting_pick_2.json");
  fs::copy(source / "sorting_pick.input.json", scenes / "sorting_pick_2.input.json");
  fs::copy(kFixtures + "tiny.json", scenes / "tiny.json");
  fs::copy(kFixtures + "tiny.input.json", scenes / "tiny.input.json");
  std::string tables[2];
  for (int jobs : {1, 4}) {
    DemoOptions o;
    o.scenes = scenes.string();
    o.out = (out / std::to_string(jobs)).string();
    o.jobs = jobs;
    std::ostringstream table, err;
    EXPECT_EQ(run_demo(o, player_registry(), table, err), 0) << err.str();
    // Without the times, which differ from run to run.
    tables[jobs == 1 ? 0 : 1] =
        std::regex_replace(table.str(), std::regex(R"([0-9]+\.[0-9]{2} s)"), "T");
  }
  // The same rows; the total line says how many ran at once.
  EXPECT_EQ(tables[0].substr(0, tables[0].find("\n\n")),
            tables[1].substr(0, tables[1].find("\n\n")));
  EXPECT_NE(tables[0].find("\n4 scenes in T; pictures in"), std::string::npos) << tables[0];
  EXPECT_NE(tables[1].find("\n4 scenes in T; 4 at a time, T of runs; pictures in"),
            std::string::npos)
      << tables[1];
  const std::size_t laser = tables[1].find("\nlaser "), pick = tables[1].find("\nsorting_pick "),
                    pick_2 = tables[1].find("\nsorting_pick_2 "), tiny = tables[1].find("\ntiny ");
  EXPECT_TRUE(laser < pick && pick < pick_2 && pick_2 < tiny) << tables[1];
  int files = 0;
  for (const auto& e : fs::directory_iterator(out / "1")) {
    ++files;
    EXPECT_EQ(read_file(e.path()), read_file(out / "4" / e.path().filename()))
        << e.path().filename();
  }
  EXPECT_EQ(files, 9);  // a PNG and a GIF per scene and the contact sheet
  fs::remove_all(scenes);
  fs::remove_all(out);
}

// `cmake --install` puts the player, the demo scenes and the docs under a prefix; the installed
// player finds its scenes from where it is, so the tree still works when moved elsewhere and run
// from a folder without scenes/.
TEST(Install, TheInstalledTreeRunsTheGalleryWhereverItIsMoved) {
  const fs::path dir = temp_dir("install");
  const std::string install = std::string("'") + P2D_CMAKE_COMMAND + "' --install '" +
                              P2D_BUILD_DIR + "' --prefix '" + (dir / "a").string() +
                              "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path scenes = dir / "a" / "share" / "puzzle2d" / "scenes";
  for (const auto& e : fs::directory_iterator(fs::path(P2D_SOURCE_DIR) / "scenes")) {
    EXPECT_TRUE(fs::exists(scenes / e.path().filename())) << e.path().filename();
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "a" / "share" / "doc" / "puzzle2d" / "player.md"));
  EXPECT_TRUE(fs::is_regular_file(dir / "a" / "share" / "doc" / "puzzle2d" / "README.md"));

  // Moved, with one small scene in place of the gallery to keep the run short.
  fs::rename(dir / "a", dir / "b");
  const fs::path moved = dir / "b" / "share" / "puzzle2d" / "scenes";
  fs::remove_all(moved);
  fs::create_directories(moved);
  fs::copy(kFixtures + "tiny.json", moved / "tiny.json");
  fs::copy(kFixtures + "tiny.input.json", moved / "tiny.input.json");
  fs::create_directories(dir / "elsewhere");
  const std::string demo = "cd '" + (dir / "elsewhere").string() + "' && '" +
                           (dir / "b" / "bin" / "puzzle2d").string() + "' demo";
  const CommandRun r = run_command(demo);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("tiny"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_regular_file(dir / "elsewhere" / "out" / "demo" / "tiny.png"));
  // With no scenes anywhere it says where it looked.
  fs::remove_all(moved);
  const CommandRun none = run_command(demo);
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.output.find(moved.string()), std::string::npos) << none.output;
  EXPECT_NE(none.output.find("--scenes DIR"), std::string::npos) << none.output;
  fs::remove_all(dir);
}

// `puzzle2d edit --commands`: a command that cannot apply, or a scene that would not load again,
// writes nothing; a run that applies writes what it asked for.
TEST(Edit, CommandFilesWriteAllOrNothing) {
  const fs::path dir = temp_dir("edit");
  const fs::path scene = dir / "tiny.json";
  fs::copy_file(kFixtures + "tiny.json", scene);
  const std::string original = read_file(scene);
  const auto commands = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  const std::string failing = commands("failing.json", R"([
    {"select": "ball"},
    {"set": {"field": "position", "value": [1, 2]}},
    {"save": ")" + (dir / "copy.json").string() + R"("},
    {"set": {"component": "CircleCollider2D", "field": "radius", "value": "big"}}
  ])");
  CommandRun r = run_player("edit " + scene.string() + " --commands " + failing + " --in-place");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("failing.json:5:5: command 3 (set): CircleCollider2D.radius:"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("nothing was written"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(scene), original);
  EXPECT_FALSE(fs::exists(dir / "copy.json"));

  // Corners beyond a float: the scene would not load again, so nothing is written.
  const std::string overflow = commands("overflow.json", R"([
    {"select": "ball"},
    {"add_component": "Skew_Collider_2D"},
    {"set": {"component": "Skew_Collider_2D", "field": "skew_top", "value": 3.4e38}},
    {"set": {"component": "Skew_Collider_2D", "field": "width", "value": 3.4e38}}
  ])");
  r = run_player("edit " + scene.string() + " --commands " + overflow + " --in-place");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("ball: PolygonCollider2D.points"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(scene), original);

  const std::string good = commands("good.json", R"([
    {"select": "ball"},
    {"set": {"field": "position", "value": [1, 2]}},
    {"save": ")" + (dir / "copy.json").string() + R"("}
  ])");
  r = run_player("edit " + scene.string() + " --commands " + good + " --in-place");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(scene), original);
  EXPECT_EQ(read_file(scene), read_file(dir / "copy.json"));
  EXPECT_NE(read_file(scene).find("\"position\": [1.0, 2.0, 0.0]"), std::string::npos);
  r = run_player("edit " + scene.string() + " --save x.json");
  EXPECT_EQ(r.status, 2) << r.output;
  fs::remove_all(dir);
}

TEST(Play, WithoutADisplayPointsToRun) {
  const CommandRun r = run_player("play " + kFixtures + "tiny.json --frames 3");
  // Under a desktop or Xvfb this opens a window; only the headless case is checked here.
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    GTEST_SKIP() << "a display is present";
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("puzzle2d run"), std::string::npos) << r.output;
}

// The window for real: an X server in memory, a few frames, a screenshot, and the screenshot
// shows the scene as the headless painter draws it.
TEST(Play, ScreenshotUnderXvfbShowsTheScene) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
  }
  const fs::path out = temp_dir("play");
  const fs::path shot = out / "shot.png";
  // The X server's GL drivers are loaded and unloaded by SDL and keep allocations that the leak
  // checker cannot name; the leaks of this program's own code are checked by every other test.
  const std::string command =
      "xvfb-run -a -s '-screen 0 800x600x24' env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
      "'" +
      std::string(PUZZLE2D_EXE) + "' play " + kFixtures + "tiny.json --frames 20 --screenshot " +
      shot.string() + " 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0);
  PixelImage image;
  std::string error;
  ASSERT_TRUE(read_png(shot.string(), image, error)) << error;
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 180);
  auto rgb = [&](int x, int y) { return image.at(x, y) & 0xFFFFFFu; };
  // Background at a corner, the floor's colour where the floor is (world y = -2 is 30 pixels
  // per unit below the centre), the ball somewhere above the floor.
  EXPECT_EQ(rgb(5, 5), 0x202830u);
  EXPECT_EQ(rgb(160, 150), 0xE0C060u);
  int ball = 0;
  for (int y = 0; y < 145; ++y) {
    for (int x = 100; x < 220; ++x) ball += rgb(x, y) == 0xC04040u;
  }
  EXPECT_GT(ball, 200);
  fs::remove_all(out);
}

}  // namespace
}  // namespace p2d::app
