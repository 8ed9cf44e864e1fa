// The frame loop as front ends drive it: events from the front end and the script on the run's
// timeline, reloads that keep the timeline, the pointer and the counts (or keep the running scene
// when the new one does not load), scenes from text, and the gizmo pass before a planned frame.
#include "loop/frame_loop.h"

#include "app/registry.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace p2d {
namespace {

namespace fs = std::filesystem;

const std::string kScene = R"({"format": "puzzle2d-scene", "version": 1,
  "settings": {"screen_size": [100, 100]},
  "objects": [{"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]}]})";

fs::path temp_file(const std::string& name, const std::string& text) {
  const fs::path dir = fs::temp_directory_path() / ("p2d_loop_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path p = dir / name;
  std::ofstream(p) << text;
  return p;
}

// Hands out the events given for a frame of the loop's own count, as a window collects them.
struct FrontEvents final : InputSource {
  std::vector<std::pair<long, InputEvent>> events;
  long frame = 0;
  void events_for_frame(long, std::vector<InputEvent>& out) override {
    for (const auto& [at, e] : events) {
      if (at == frame) out.push_back(e);
    }
    ++frame;
  }
};

TEST(FrameLoop, AReloadKeepsTheTimelineThePointerAndTheCounts) {
  const fs::path scene = temp_file("reload.json", kScene);
  const fs::path script = temp_file("reload.input.json", R"({"format": "puzzle2d-input",
    "version": 1, "frames": 8, "events": [
      {"frame": 1, "pointer": "move", "at": [10, 20]},
      {"frame": 5, "pointer": "press", "at": [30, 40]}, {"frame": 6, "pointer": "release", "at": [30, 40]}]})");
  std::ostringstream err;
  FrameLoop loop(app::player_registry(), err);
  LoopOptions options;
  options.input = script.string();
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(loop.start(SceneSource::from_file(scene.string()), options, errors));
  EXPECT_EQ(loop.script_frames(), 8);
  FrontEvents front;
  InputEvent key;
  key.kind = InputEvent::Kind::KeyDown;
  key.key = Key::A;
  front.events = {{0, key}};
  loop.set_front_input(&front);

  std::vector<Vec2> pointer;  // where the scene sees the pointer, frame by frame
  loop.after_frame = [&](Scene& s, long f) {
    EXPECT_EQ(f, static_cast<long>(pointer.size()));
    pointer.push_back(s.input().pointer_position());
    if (f == 2) s.request_reload();
  };
  const Scene* first = &loop.scene();
  for (int i = 0; i < 8; ++i) {
    loop.advance(1.0f / 60);
    errors.clear();
    const bool reloaded = loop.reload_if_requested(false, errors);
    EXPECT_EQ(reloaded, i == 2);
    EXPECT_TRUE(errors.empty());
  }
  EXPECT_NE(&loop.scene(), first);
  EXPECT_EQ(loop.frame(), 8);
  // The pointer set before the reload stays; the press at run frame 5 reaches the new scene at
  // its own third frame, where the run's timeline puts it.
  ASSERT_EQ(pointer.size(), 8u);
  EXPECT_EQ(pointer[3], (Vec2{10, 20}));
  EXPECT_EQ(pointer[4], (Vec2{10, 20}));
  EXPECT_EQ(pointer[5], (Vec2{30, 40}));
  const RunSummary r = loop.finish();
  EXPECT_EQ(r.frames, 8);
  EXPECT_EQ(r.outcome.count("reloads"), 1);
  EXPECT_EQ(r.outcome.count("presses"), 1);
  EXPECT_EQ(r.outcome.count("keys"), 1);  // the front end's, counted with the script's
  EXPECT_EQ(r.summary.rfind("8 frames", 0), 0u) << r.summary;
}

TEST(FrameLoop, ANewSceneThatDoesNotLoadLeavesTheRunningOneInPlace) {
  const fs::path scene = temp_file("broken_later.json", kScene);
  std::ostringstream err;
  FrameLoop loop(app::player_registry(), err);
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(loop.start(SceneSource::from_file(scene.string()), {}, errors));
  loop.advance(1.0f / 60);
  std::ofstream(scene) << "{\"format\": ";  // saved half-way through an edit
  loop.scene().request_reload();
  const Scene* running = &loop.scene();
  EXPECT_TRUE(loop.reload_if_requested(false, errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].to_string().find("broken_later.json"), std::string::npos);
  EXPECT_EQ(&loop.scene(), running);
  EXPECT_FALSE(loop.scene().reload_requested());
  errors.clear();
  EXPECT_FALSE(loop.reload_if_requested(false, errors));  // nothing asked any more
}

TEST(FrameLoop, RunsASceneGivenAsTextAndReloadsTheSameText) {
  std::ostringstream err;
  FrameLoop loop(app::player_registry(), err);
  SceneSource source;
  source.file = "edited.json";
  source.text = kScene;
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(loop.start(source, {}, errors));
  loop.scene().find("camera")->transform().set_position({5, 0, -10});
  loop.advance(1.0f / 60);
  EXPECT_TRUE(loop.reload_if_requested(true, errors));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(loop.scene().find("camera")->transform().position(), (Vec3{0, 0, -10}));

  SceneSource bad = source;
  bad.text = "[]";
  FrameLoop other(app::player_registry(), err);
  EXPECT_FALSE(other.start(bad, {}, errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].to_string().find("edited.json"), std::string::npos);
}

// The laser's preview is drawn by its gizmo pass, which writes its legs to the log: the pass
// runs when a frame is planned with gizmos, and only then.
TEST(FrameLoop, PlansAFrameAfterTheGizmoPassOnlyWhenGizmosAreAsked) {
  std::ostringstream err;
  FrameLoop loop(app::player_registry(), err);
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(loop.start(SceneSource::from_file(std::string(P2D_SOURCE_DIR) + "/scenes/laser.json"),
                         {}, errors));
  loop.advance(1.0f / 60);
  const std::size_t logged = loop.scene().log().entries().size();
  PlanOptions options;
  const FramePlan& plain = loop.plan(480, 270, options);
  EXPECT_EQ(loop.scene().log().entries().size(), logged);
  const std::size_t layers = plain.layers.size();
  options.gizmos = true;
  const FramePlan& with_gizmos = loop.plan(480, 270, options);
  EXPECT_GT(loop.scene().log().entries().size(), logged);
  ASSERT_EQ(with_gizmos.layers.size(), layers + with_gizmos.views.size());
  EXPECT_GT(with_gizmos.layers.back().count, 0u);
}

std::vector<nlohmann::json> trace_lines(const fs::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// A run you can inspect: every state a machine entered in a frame, with its own log off, and
// with --trace-colliders every collider's pieces in world coordinates (the box a bound collider
// fits on its child, by numbers).
TEST(FrameLoop, TheTraceListsEveryStateEnteredAndTheCollidersOutlines) {
  const fs::path scene = temp_file("inspect.json", R"({"format": "puzzle2d-scene", "version": 1,
    "objects": [
      {"name": "flow", "components": [{"type": "StateMachine", "start": "a", "states": [
        {"name": "a", "transitions": {"FINISHED": "b"}},
        {"name": "b", "transitions": {"FINISHED": "c"}},
        {"name": "c", "actions": [{"type": "Wait", "time": 0.04}],
         "transitions": {"FINISHED": "d"}},
        {"name": "d"}]}]},
      {"name": "sign", "position": [1, 2], "components": [
        {"type": "SpriteRenderer", "size": [2, 1]}, {"type": "_2D_Bound_Collider"}]},
      {"name": "ball", "position": [5, 0],
       "components": [{"type": "CircleCollider2D", "radius": 0.5, "is_trigger": true}]}]})");
  const fs::path trace = scene.parent_path() / "inspect.jsonl";
  std::ostringstream err;
  FrameLoop loop(app::player_registry(), err);
  LoopOptions options;
  options.trace = trace.string();
  options.trace_options.colliders = true;
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(loop.start(SceneSource::from_file(scene.string()), options, errors));
  for (int i = 0; i < 3; ++i) loop.advance(1.0f / 60);
  loop.finish();
  const auto lines = trace_lines(trace);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["machines"][0]["entered"], nlohmann::json::parse(R"(["a", "b", "c"])"));
  EXPECT_EQ(lines[0]["machines"][0]["state"], "c");
  EXPECT_EQ(lines[1]["machines"][0]["entered"], nlohmann::json::array());
  EXPECT_EQ(lines[2]["machines"][0]["entered"], nlohmann::json::parse(R"(["d"])"));

  const nlohmann::json& colliders = lines[2]["colliders"];
  ASSERT_EQ(colliders.size(), 2u);
  EXPECT_EQ(colliders[0]["path"], "ball");
  EXPECT_EQ(colliders[0]["trigger"], true);
  EXPECT_EQ(colliders[0]["pieces"],
            nlohmann::json::parse(R"([{"circle": [[5, 0]], "radius": 0.5}])"));
  EXPECT_EQ(colliders[1]["path"], "sign/bounds_collider_2D");
  EXPECT_EQ(colliders[1]["type"], "BoxCollider2D");
  // The box fitted to the 2 x 1 sprite at (1, 2), corners in world coordinates.
  ASSERT_EQ(colliders[1]["pieces"].size(), 1u);
  std::vector<std::pair<float, float>> corners;
  for (const auto& p : colliders[1]["pieces"][0]["polygon"]) corners.emplace_back(p[0], p[1]);
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners,
            (std::vector<std::pair<float, float>>{{0, 1.5f}, {0, 2.5f}, {2, 1.5f}, {2, 2.5f}}));
  // Without the option a line has no colliders.
  EXPECT_FALSE(
      nlohmann::json::parse(TraceWriter::frame_line(loop.scene(), 0, 0, 0)).contains("colliders"));
}

}  // namespace
}  // namespace p2d
