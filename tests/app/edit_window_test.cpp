// The editor's window for real, under Xvfb (CTest runs this binary through xvfb-run): xdotool
// moves the X server's pointer and presses its keys, as a designer would. The ramp of the demo
// scene is picked in the scene view, its height dragged in the inspector and the scene saved
// with Ctrl+S; the saved file holds the new outline and a picture of the window shows the
// inspector and the taller ramp.
#include "app/edit_window.h"

#include "editor/ui/editor_ui.h"

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/painter/painter.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/scene/scene.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace p2d::app {
namespace {

namespace fs = std::filesystem;

void xdotool(const std::string& args) {
  const std::string command = "xdotool " + args + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A world point of the demo scene (its camera: 5 units of half height on 540 pixels, at the
// origin) to window coordinates through the scene view's rectangle, the image fitted inside.
struct Fit {
  Rect view;
  int x = 0, y = 0;  // the window's place on the X screen
  void to_window(float wx, float wy, int& px, int& py) const {
    const float k = std::min(view.width / 960.0f, view.height / 540.0f);
    const float ox = view.x + (view.width - 960 * k) * 0.5f;
    const float oy = view.y + (view.height - 540 * k) * 0.5f;
    px = static_cast<int>(ox + (480 + wx * 54) * k);
    py = static_cast<int>(oy + (270 - wy * 54) * k);
  }
};

TEST(EditorWindow, DragTheRampsHeightInTheInspectorAndSave) {
  if (std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "no display (CTest runs this under xvfb-run)";
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
  }
  const fs::path dir = fs::temp_directory_path() / ("p2d_edit_window_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path scene = dir / "colliders_edit.json";
  fs::copy_file(fs::path(P2D_SOURCE_DIR) / "scenes/colliders_edit.json", scene);
  fs::copy(fs::path(P2D_SOURCE_DIR) / "scenes/images", dir / "images");

  EditOptions o;
  o.scene = scene.string();
  o.frames = 150;
  o.screenshot = (dir / "window.png").string();
  Fit fit;
  Rect height_field{};
  EditWindowHooks hooks;
  // Each step waits a few frames for the X server's events and ImGui's answer.
  hooks.before_frame = [&](long frame, const editor::EditorUi& ui, std::uint32_t id) {
    const auto mouse = [&](int x, int y) {
      xdotool("mousemove " + std::to_string(fit.x + x) + " " + std::to_string(fit.y + y));
    };
    if (frame == 8) {
      SDL_GetWindowPosition(SDL_GetWindowFromID(id), &fit.x, &fit.y);
      fit.view = ui.scene_rect();
      // Inside the ramp's outline, away from its edges.
      int px, py;
      fit.to_window(-7.5f, 0.1f, px, py);
      mouse(px, py);
    } else if (frame == 12) {
      xdotool("click 1");
    } else if (frame == 30) {
      const auto it = ui.items().find("inspector/Skew_Collider_2D/height");
      ASSERT_NE(it, ui.items().end()) << "the ramp is not selected";
      height_field = it->second;
      mouse(static_cast<int>(height_field.x + height_field.width / 2),
            static_cast<int>(height_field.y + height_field.height / 2));
    } else if (frame == 34) {
      xdotool("mousedown 1");
    } else if (frame > 36 && frame <= 56) {
      // 160 pixels to the right, 8 a frame: the drag field adds 0.01 a pixel.
      mouse(static_cast<int>(height_field.x + height_field.width / 2) +
                static_cast<int>(frame - 36) * 8,
            static_cast<int>(height_field.y + height_field.height / 2));
    } else if (frame == 60) {
      xdotool("mouseup 1");
    } else if (frame == 70) {
      mouse(static_cast<int>(fit.view.x) + 5, static_cast<int>(fit.view.y) + 5);
      xdotool("key ctrl+s");
    }
  };
  std::ostringstream err;
  ASSERT_EQ(edit_in_window(o, player_registry(), err, &hooks), 0) << err.str();

  // The saved file: a taller ramp, whose outline the editor rebuilt as the field moved.
  SceneLoad saved = load_scene(scene, player_registry());
  ASSERT_TRUE(saved) << (saved.errors.empty() ? "" : saved.errors[0].to_string());
  const SceneObject* ramp = saved.scene->find("shapes/ramp");
  const std::vector<Vec2>& outline = ramp->get_component<PolygonCollider2D>()->points();
  ASSERT_EQ(outline.size(), 4u);
  const float top = outline[0].y;
  EXPECT_GT(top, 1.2f) << "the height was not dragged (it was 1.4, the top at 0.7)";
  EXPECT_LT(top, 1.8f);
  EXPECT_FLOAT_EQ(outline[3].y, -top);

  // The picture of the window: the inspector's rows, and the ramp's display over its new top.
  PixelImage shot;
  std::string error;
  ASSERT_TRUE(read_png(o.screenshot, shot, error)) << error;
  const auto rgb = [&](int x, int y) { return shot.at(x, y) & 0xFFFFFFu; };
  int text = 0;
  const int row = static_cast<int>(height_field.y);
  for (int y = std::max(0, row - 200); y < std::min(shot.height, row + 40); ++y) {
    for (int x = static_cast<int>(height_field.x) - 120; x < shot.width; ++x) {
      const std::uint32_t c = rgb(x, y);
      if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200) ++text;
    }
  }
  EXPECT_GT(text, 300) << "no inspector text in the picture";
  // A point between the old top (0.7 above the ramp's centre) and the new one, near the left
  // edge: the display's colour, not the background.
  int px, py;
  fit.to_window(-6.2f - 1.62f, 0.6f + (0.7f + top) / 2, px, py);
  const std::uint32_t inside = rgb(px, py);
  EXPECT_NE(inside, 0x1D2330u) << "the taller ramp is not drawn";
  EXPECT_GT(inside & 0xFF, 0x60u) << std::hex << inside;  // the display's blue
  fs::remove_all(dir);
}

}  // namespace
}  // namespace p2d::app
