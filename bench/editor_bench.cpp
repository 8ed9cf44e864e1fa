// The editor on a scene of 2,000 objects (docs/benchmarks.md): one frame of the interface (every
// panel built by Dear ImGui, without a display: the draw lists are made, not shown) with and
// without drawing the scene's picture again, and a field change with its validation and the
// redraw, as a slider drag makes them; aims: 60 frames a second or more, a change under 16 ms.
// Undo/Memory reports the bytes that a hundred slider drags keep for undo against the size of
// the scene's text (aim: a few times at most).
#include "editor/edit_model.h"
#include "editor/ui/editor_ui.h"

#include "app/registry.h"
#include "platform/painter/painter.h"

#include <benchmark/benchmark.h>

#include <imgui.h>
#include <memory>
#include <string>

namespace {

// 2,000 objects at the root, so that the hierarchy draws a row for each: sprites with box
// colliders in a grid, every tenth a skew ramp with its display settings.
std::string level_text() {
  std::string s = R"({"format": "puzzle2d-scene", "version": 1, "objects": [)";
  s +=
      R"({"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographic_size": 30}]})";
  for (int i = 1; i < 2000; ++i) {
    const std::string x = std::to_string(i % 50 - 25), y = std::to_string(i / 50 - 20);
    s += R"(, {"name": "o)" + std::to_string(i) + R"(", "position": [)" + x + ", " + y + "], ";
    if (i % 10 == 0) {
      s += R"("components": [{"type": "Skew_Collider_2D", "width": 0.8, "top_balance": 0.5},
                             {"type": "Show_2D_Collider", "Collider_Type": "Polygon"}]})";
    } else {
      s += R"("components": [{"type": "BoxCollider2D", "size": [0.8, 0.8]},
                             {"type": "SpriteRenderer", "size": [0.8, 0.8], "color": "#88c0d0"}]})";
    }
  }
  return s + "]}";
}

struct Editor {
  p2d::editor::EditModel model{p2d::app::player_registry()};
  std::unique_ptr<p2d::editor::EditorUi> ui;
  std::unique_ptr<p2d::Painter> painter;
  p2d::FramePlan plan;
  int skew = -1;

  explicit Editor(benchmark::State& state) {
    std::vector<p2d::SceneFileError> errors;
    if (!model.open_text(level_text(), "level.json", ".", errors)) {
      state.SkipWithError(errors.empty() ? "no scene" : errors[0].to_string().c_str());
      return;
    }
    model.select(model.scene().find("o10"));
    skew = 1;  // PolygonCollider2D, then Skew_Collider_2D
    ui = std::make_unique<p2d::editor::EditorUi>(model);
    painter =
        std::make_unique<p2d::Painter>(model.scene().screen_width(), model.scene().screen_height());
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1400, 860);
    io.DeltaTime = 1.0f / 60;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Editor() {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  }
  void frame(bool repaint) {
    ImGui::NewFrame();
    p2d::editor::EditorUi::Frame f;
    f.window_width = 1400;
    f.window_height = 860;
    f.plan = &plan;
    ui->draw(f);
    ImGui::Render();
    if (repaint) {
      p2d::plan_scene(model.scene(), painter->width(), painter->height(), ui->plan_options(), plan);
      painter->draw(plan, &model.scene().log());
    }
  }
};

void Editor_Frame(benchmark::State& state) {
  Editor e(state);
  if (!e.ui) return;
  const bool repaint = state.range(0) != 0;
  e.frame(true);
  for (auto _ : state) e.frame(repaint);
  state.SetLabel(repaint ? "interface and picture" : "interface, picture unchanged");
}

void Editor_FieldChange(benchmark::State& state) {
  Editor e(state);
  if (!e.ui) return;
  e.frame(true);
  double width = 0.8;
  for (auto _ : state) {
    width = width > 2 ? 0.8 : width + 0.01;
    const p2d::editor::EditResult r = e.model.set_field(e.skew, "width", width, true);
    if (!r) state.SkipWithError(r.message.c_str());
    e.frame(true);
  }
  state.SetLabel("set, validation, interface and picture");
}

void Undo_Memory(benchmark::State& state) {
  Editor e(state);
  if (!e.ui) return;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<p2d::SceneFileError> errors;
    e.model.open_text(level_text(), "level.json", ".", errors);
    e.model.select(e.model.scene().find("o10"));
    state.ResumeTiming();
    for (int drag = 0; drag < 100; ++drag) {
      for (int step = 0; step < 10; ++step) {
        e.model.set_field(e.skew, "width", 0.8 + 0.01 * (drag * 10 + step), true);
      }
      e.model.end_drag();
    }
  }
  const double scene = static_cast<double>(e.model.text().size());
  state.counters["undo_bytes"] = static_cast<double>(e.model.undo_bytes());
  state.counters["scene_bytes"] = scene;
  state.counters["undo_per_scene"] = static_cast<double>(e.model.undo_bytes()) / scene;
}

BENCHMARK(Editor_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Editor_FieldChange)->Unit(benchmark::kMillisecond);
BENCHMARK(Undo_Memory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
