// The page's bridge: the frame loop for the browser, driven by web/page.js through these C
// functions, and each frame's plan handed over as flat numbers the canvas reads in order. The
// canvas draws exactly the records given (render/frame_plan.h) and decides nothing itself; the
// page feeds the pointer and keys it gets (touch, mouse, keyboard, on-screen keys) and the real
// time that has passed. The files (the scene, its script, its images) are the page's: it
// writes them into the module's memory file system before it opens a scene.
//
// [SECTION] Index
//   PageInput      the page's events, fed to the frame loop at the start of a frame and kept as
//                  an input script that `puzzle2d run --input` replays bit for bit
//   Session        one scene's run: open, frames, plan, outcome, finish
//   Plan encoding  the layout of the numbers of a plan (kept in step with page.js)
//   Exports        the C functions the page calls
#include "loop/frame_loop.h"
#include "loop/input_script.h"

#include "app/registry.h"
#include "platform/core/asset_path.h"
#include "platform/core/image_file.h"
#include "platform/core/log.h"
#include "platform/render/sprite_renderer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <emscripten/emscripten.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace p2d::web {

namespace {

// [SECTION] PageInput

class PageInput final : public InputSource {
 public:
  // The frame the events go to: the loop's next frame when they are read.
  explicit PageInput(const FrameLoop* loop) : loop_(loop) {}

  void push(const InputEvent& e) {
    // Only the last of the moves between two other events matters to the scene.
    if (e.kind == InputEvent::Kind::PointerMove && !pending_.empty() &&
        pending_.back().kind == InputEvent::Kind::PointerMove) {
      pending_.back() = e;
      return;
    }
    if (pending_.size() < kMaxPending) pending_.push_back(e);
  }
  void clear() { pending_.clear(); }

  void events_for_frame(long, std::vector<InputEvent>& out) override {
    for (const InputEvent& e : pending_) {
      out.push_back(e);
      record(loop_->frame(), e);
    }
    pending_.clear();
  }

  // The events given so far as an input script of `frames` frames, an event a line, as the
  // demo scripts are written.
  std::string script(long frames) const {
    std::string out = "{\n  \"format\": \"puzzle2d-input\",\n  \"version\": 1,\n  \"frames\": " +
                      std::to_string(frames) + ",\n  \"events\": [";
    for (std::size_t i = 0; i < recorded_.size(); ++i) {
      out += (i == 0 ? "\n    " : ",\n    ") + recorded_[i].dump();
    }
    out += recorded_.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
  }
  bool recording_full() const { return full_; }

 private:
  // Events a page can queue between two frames (a flood of taps is cut there).
  static constexpr std::size_t kMaxPending = 256;

  void record(long frame, const InputEvent& e) {
    // A script holds at most kMaxScriptEvents events up to frame kMaxScriptFrame: a longer
    // session keeps playing, its recording ends there.
    if (full_ || frame > kMaxScriptFrame ||
        static_cast<long>(recorded_.size()) >= kMaxScriptEvents) {
      full_ = true;
      return;
    }
    nlohmann::ordered_json j = {{"frame", frame}};
    switch (e.kind) {
      case InputEvent::Kind::PointerMove:
        j["pointer"] = "move";
        break;
      case InputEvent::Kind::PointerDown:
        j["pointer"] = "press";
        break;
      case InputEvent::Kind::PointerUp:
        j["pointer"] = "release";
        break;
      case InputEvent::Kind::KeyDown:
        j["key_down"] = key_name(e.key);
        break;
      case InputEvent::Kind::KeyUp:
        j["key_up"] = key_name(e.key);
        break;
    }
    // The float's own value as a double: the script reads back the same float.
    if (e.has_position) {
      j["at"] = {static_cast<double>(e.position.x), static_cast<double>(e.position.y)};
    }
    recorded_.push_back(std::move(j));
  }

  const FrameLoop* loop_;
  std::vector<InputEvent> pending_;
  std::vector<nlohmann::ordered_json> recorded_;
  bool full_ = false;
};

// [SECTION] Plan encoding
//
// A plan is one array of doubles:
//   header  image_w, image_h, background r g b a, layers, items, path points, segments,
//           text band size
//   layer   clip, x0, y0, x1, y1, background, first item, item count          (8 numbers)
//   item    kind, first, count, r, g, b, a, label r, g, b, a, width, x, y, w, h, text,
//           align, round, translucent                                         (20 numbers)
//   point   x, y, op (0 move, 1 line, 2 close)                                 (3 numbers)
//   segment ax, ay, bx, by, a's r g b a, b's r g b a                           (12 numbers)
// and one text of strings, each ended by a 0 byte: the plan's texts (items' `text` index
// them), then the frame label, then the overlay text.
void put_color(std::vector<double>& out, Color c) {
  out.push_back(c.r);
  out.push_back(c.g);
  out.push_back(c.b);
  out.push_back(c.a);
}

void encode(const FramePlan& plan, std::vector<double>& out, std::string& texts) {
  out.clear();
  texts.clear();
  out.reserve(11 + 8 * plan.layers.size() + 20 * plan.items.size() + 3 * plan.path.size() +
              12 * plan.segments.size());
  out.push_back(plan.image_w);
  out.push_back(plan.image_h);
  put_color(out, plan.background);
  out.push_back(static_cast<double>(plan.layers.size()));
  out.push_back(static_cast<double>(plan.items.size()));
  out.push_back(static_cast<double>(plan.path.size()));
  out.push_back(static_cast<double>(plan.segments.size()));
  out.push_back(FramePlan::kTextBandSize);
  for (const PlanLayer& l : plan.layers) {
    for (double v : {l.clip ? 1.0 : 0.0, l.x0, l.y0, l.x1, l.y1, l.background ? 1.0 : 0.0,
                     static_cast<double>(l.first), static_cast<double>(l.count)}) {
      out.push_back(v);
    }
  }
  for (const DrawItem& d : plan.items) {
    out.push_back(static_cast<double>(d.kind));
    out.push_back(d.first);
    out.push_back(d.count);
    put_color(out, d.color);
    put_color(out, d.label_color);
    for (double v :
         {d.width, d.x, d.y, d.w, d.h, static_cast<double>(d.text), static_cast<double>(d.align),
          d.round ? 1.0 : 0.0, d.translucent ? 1.0 : 0.0}) {
      out.push_back(v);
    }
  }
  for (const PathPoint& q : plan.path) {
    out.push_back(q.x);
    out.push_back(q.y);
    out.push_back(static_cast<double>(q.op));
  }
  for (const GradientSegment& s : plan.segments) {
    out.push_back(s.a.x);
    out.push_back(s.a.y);
    out.push_back(s.b.x);
    out.push_back(s.b.y);
    put_color(out, s.color_a);
    put_color(out, s.color_b);
  }
  // A text with a 0 byte in it ends there: labels are shown, not parsed.
  for (std::size_t i = 0; i < plan.text_count; ++i) {
    texts += plan.texts[i].c_str();
    texts += '\0';
  }
  texts += plan.frame_label.c_str();
  texts += '\0';
  texts += plan.overlay_text.c_str();
  texts += '\0';
}

// [SECTION] Session

struct Session {
  std::ostringstream err;  // the loop's echo of warnings and errors, and its own problems
  FrameLoop loop{app::player_registry(), err};
  PageInput input{&loop};
  bool started = false;
  bool finished = false;
  RunSummary summary;
};

std::unique_ptr<Session> g_session;
std::string g_text;  // the last text handed to the page (valid until the next call)
std::vector<double> g_plan;
std::string g_plan_texts;

const char* hand(std::string s) {
  g_text = std::move(s);
  return g_text.c_str();
}

std::string error_text(const std::vector<SceneFileError>& errors) {
  std::string s;
  for (const SceneFileError& e : errors) s += e.to_string() + "\n";
  return s;
}

bool running() { return g_session && g_session->started && !g_session->finished; }

}  // namespace

}  // namespace p2d::web

// [SECTION] Exports

using namespace p2d;
using namespace p2d::web;

extern "C" {

// Opens the scene file `scene` (with the input script `script` when not empty, fed on the run's
// timeline after the page's own events) in the memory file system. 1 when it runs; 0 with the
// loader's located messages in p2d_messages().
EMSCRIPTEN_KEEPALIVE int p2d_open(const char* scene, const char* script) {
  g_session = std::make_unique<Session>();
  Session& s = *g_session;
  LoopOptions o;
  o.input = script;
  o.hash = true;
  std::vector<SceneFileError> errors;
  s.started = s.loop.start(SceneSource::from_file(scene), o, errors);
  if (!s.started) {
    s.err << error_text(errors);
    return 0;
  }
  s.loop.set_front_input(&s.input);
  return 1;
}

// Everything the loop said since the last call: load errors, the scene's warnings and errors
// as they were written ("file: frame N: warning: ..."), a reload that failed.
EMSCRIPTEN_KEEPALIVE const char* p2d_messages() {
  if (!g_session) return hand("");
  std::string text = g_session->err.str();
  g_session->err.str("");
  return hand(std::move(text));
}

// The image paths the open scene's sprites name, relative to its folder, one a line; only those
// that stay inside the folder (the page fetches them, then opens the scene again).
EMSCRIPTEN_KEEPALIVE const char* p2d_image_paths() {
  if (!running()) return hand("");
  std::set<std::string> paths;
  const Scene& scene = g_session->loop.scene();
  for (const SpriteRenderer* r : scene.find_components<SpriteRenderer>()) {
    std::filesystem::path full;
    std::string why;
    if (r->image().empty() || !resolve_asset_path(scene.asset_folder(), r->image(), full, why)) {
      continue;
    }
    paths.insert(r->image());
  }
  std::string text;
  for (const std::string& p : paths) text += p + "\n";
  return hand(std::move(text));
}

// The templates that the scene's copies name and that are not in the file system yet, by their
// paths relative to the scene's folder, one a line (the page fetches them, then asks again, as
// templates may copy templates; an empty answer means every one is there).
EMSCRIPTEN_KEEPALIVE const char* p2d_missing_templates(const char* scene) {
  const SceneLoad data = load_scene(scene, app::player_registry(), SceneLoadOptions{false, false});
  std::string text;
  for (const std::string& key : data.missing_templates) text += key + "\n";
  return hand(std::move(text));
}

EMSCRIPTEN_KEEPALIVE int p2d_screen_width() {
  return running() ? g_session->loop.scene().screen_width() : 0;
}
EMSCRIPTEN_KEEPALIVE int p2d_screen_height() {
  return running() ? g_session->loop.scene().screen_height() : 0;
}

// The script's "frames", 0 when it does not say or there is none.
EMSCRIPTEN_KEEPALIVE int p2d_script_frames() {
  return running() ? static_cast<int>(g_session->loop.script_frames()) : 0;
}

// A pointer event in screen pixels from the bottom-left: 0 move, 1 press, 2 release.
EMSCRIPTEN_KEEPALIVE void p2d_pointer(int kind, double x, double y) {
  if (!running() || !std::isfinite(x) || !std::isfinite(y)) return;
  InputEvent e;
  e.kind = kind == 1   ? InputEvent::Kind::PointerDown
           : kind == 2 ? InputEvent::Kind::PointerUp
                       : InputEvent::Kind::PointerMove;
  e.position = {static_cast<float>(x), static_cast<float>(y)};
  e.has_position = true;
  g_session->input.push(e);
}

// A key by the name input scripts use ("Space", "R", "Left"); unknown names are ignored.
EMSCRIPTEN_KEEPALIVE void p2d_key(int down, const char* name) {
  if (!running()) return;
  const std::optional<Key> key = key_from_name(name);
  if (!key) return;
  InputEvent e;
  e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  e.key = *key;
  g_session->input.push(e);
}

// Drops the events given since the last frame (the page is paused).
EMSCRIPTEN_KEEPALIVE void p2d_clear_input() {
  if (running()) g_session->input.clear();
}

// Runs one frame of dt seconds, then the reload the scene asked for. 1 when the frame ran; 2
// when a reload failed (its messages in p2d_messages(), the old scene goes on); 0 without a
// running scene.
EMSCRIPTEN_KEEPALIVE int p2d_advance(double dt) {
  if (!running()) return 0;
  FrameLoop& loop = g_session->loop;
  loop.advance(static_cast<float>(dt));
  std::vector<SceneFileError> errors;
  if (loop.reload_if_requested(false, errors) && !errors.empty()) {
    g_session->err << error_text(errors);
    return 2;
  }
  return 1;
}

// Frames run so far.
EMSCRIPTEN_KEEPALIVE double p2d_frame() { return running() ? g_session->loop.frame() : 0; }

// The plan of the frame for an image of w x h pixels (flags: 1 gizmos, 2 collider outlines,
// 4 contact points); its numbers (p2d_plan_size of them) as laid out above.
EMSCRIPTEN_KEEPALIVE const double* p2d_plan(int w, int h, int flags, const char* label) {
  g_plan.clear();
  g_plan_texts.clear();
  if (!running()) return g_plan.data();
  PlanOptions options;
  options.gizmos = (flags & 1) != 0;
  options.colliders = (flags & 2) != 0;
  options.contacts = (flags & 4) != 0;
  options.frame_label = label;
  encode(g_session->loop.plan(w, h, options), g_plan, g_plan_texts);
  return g_plan.data();
}
EMSCRIPTEN_KEEPALIVE int p2d_plan_size() { return static_cast<int>(g_plan.size()); }
EMSCRIPTEN_KEEPALIVE const char* p2d_plan_texts() { return g_plan_texts.data(); }
EMSCRIPTEN_KEEPALIVE int p2d_plan_texts_size() { return static_cast<int>(g_plan_texts.size()); }

// Whether the canvas may decode the image of a sprite (a path relative to the scene's folder):
// "" when it may, else why not, naming the image, as the native painter checks before it
// decodes (a PNG of at most 4096 pixels a side, inside the scene's folder, a regular file).
EMSCRIPTEN_KEEPALIVE const char* p2d_check_image(const char* path) {
  if (!running()) return hand("no scene is open");
  std::filesystem::path full;
  std::string why;
  if (check_sprite_image(g_session->loop.scene().asset_folder(), path, full, why)) why.clear();
  return hand(std::move(why));
}

// A sprite image the canvas does not draw (`why` names it): one warning in the scene's log, as
// the native painter writes it, and the plain colour drawn.
EMSCRIPTEN_KEEPALIVE void p2d_image_failed(const char* why) {
  if (!running()) return;
  g_session->loop.scene().log().once(
      LogLevel::Warning, nullptr,
      std::string("sprite image ") + why + "; drawing the plain colour");
}

// The names of the keys the scene's code has asked about, one a line, for on-screen keys.
EMSCRIPTEN_KEEPALIVE const char* p2d_keys_read() {
  if (!running()) return hand("");
  std::string text;
  const Input& input = g_session->loop.scene().input();
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
    if (input.key_read(static_cast<Key>(k)))
      text += std::string(key_name(static_cast<Key>(k))) + "\n";
  }
  return hand(std::move(text));
}

// What the run has counted so far, as the summary line says it ("1 drag, 1 obstacle touch").
EMSCRIPTEN_KEEPALIVE const char* p2d_outcome() {
  if (!g_session || !g_session->started) return hand("");
  if (g_session->finished) return hand(g_session->summary.outcome.text());
  return hand(g_session->loop.outcome_so_far().text());
}

// Ends the run: the summary line as `puzzle2d run` prints it (the end-of-run counts included),
// then the machines' logs, one a line. The scene stays to be drawn.
EMSCRIPTEN_KEEPALIVE const char* p2d_finish() {
  if (!running()) return hand(g_session && g_session->finished ? g_session->summary.summary : "");
  g_session->summary = g_session->loop.finish();
  g_session->finished = true;
  std::string text = g_session->summary.summary + "\n";
  for (const std::string& line : g_session->summary.machine_logs) text += "  " + line + "\n";
  return hand(std::move(text));
}

// The trace hash of the frames run so far (the value the determinism tests store, and what
// `puzzle2d run --hash` prints for as many frames), as 16 hex digits.
EMSCRIPTEN_KEEPALIVE const char* p2d_trace_hash() {
  if (!g_session || !g_session->started) return hand("");
  const std::uint64_t hash =
      g_session->finished ? g_session->summary.trace_hash : g_session->loop.trace_hash();
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return hand(text);
}

// The page's events so far as an input script: `puzzle2d run SCENE --input IT` replays the run.
EMSCRIPTEN_KEEPALIVE const char* p2d_recorded_script() {
  if (!g_session || !g_session->started) return hand("");
  return hand(g_session->input.script(g_session->loop.frame()));
}
EMSCRIPTEN_KEEPALIVE int p2d_recording_full() {
  return g_session && g_session->input.recording_full() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void p2d_close() { g_session.reset(); }

}  // extern "C"
