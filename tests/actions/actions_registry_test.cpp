// The game's state actions in the player's registry: their inputs in declaration order with the
// defaults of the editor reset (as `puzzle2d components` and the scene files write them), their
// working state, the reset of the shake's working state, and a description for every input.
#include "registry_expectations.h"

#include "actions/game_object_shake_2d.h"
#include "app/registry.h"
#include "platform/io/state_codecs.h"
#include "platform/state/action_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d::actions {
namespace {

TEST(ActionsRegistry, InputsAndDefaultsAsTheEditorResetsThem) {
  const Registry& r = app::player_registry();
  const struct {
    const char* action;
    const char* menu;
    const char* defaults;
    std::vector<std::string> working;
  } cases[] = {
      {"GameObjectShake2D",
       "Effects/Game Object Shake 2D",
       R"({"gameObject":null,"setTime":1.0,"shakeAmount":0.02,"interpolation":"Off",)"
       R"("shakeSpeed":1.0,"lerpCurve":null,"rotationAmount":0.3,"exitOnFinish":false,)"
       R"("exit":null,"loop":false})",
       {"originalPos", "originalPosFirstPass", "newPos", "newPosRot", "lerpOn",
        "animationCurvebool", "objTransform", "gameObject2", "shakeTime", "OriginalRot",
        "lerpFactor", "rotation", "rotationIntent", "isCamera", "t"}},
      {"SetScaleByPercentage",
       "Transform/Set Scale By Percentage",
       R"({"gameObject":null,"global":100.0,"x":null,"y":null,"z":null,"everyFrame":false,)"
       R"("lateUpdate":false,"vector":null})",
       {"originalScale", "go"}},
      {"SetBoxColliderSize",
       "Physics/Set Box Collider Size",
       R"({"gameObject":null,"vector":null,"x":null,"y":null,"z":null,"everyFrame":false})",
       {}},
      {"SetCameraRect",
       "Camera/Set Camera Rect",
       R"({"gameObject":null,"rect":[0.0,0.0,0.5,0.5],"coordinates":"Viewport",)"
       R"("everyFrame":false})",
       {"_camera", "_rect"}},
      {"ArrayListContainsCount",
       "Lists/Contains Count",
       R"({"gameObject":null,"reference":null,"variable":[null],"count":[null],)"
       R"("totalArrayCount":0,"failureEvent":null})",
       {"atIndex"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const ActionTypeInfo* t = r.find_action(c.action);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->menu_path, c.menu);
    EXPECT_EQ(action_defaults(r, *t).dump(), c.defaults);
    std::vector<std::string> working;
    for (const InputInfo& f : t->inputs) {
      if (!f.stored) working.push_back(f.name);
    }
    EXPECT_EQ(working, c.working);
  }
  EXPECT_EQ(p2d::testing::description_problems(r), std::vector<std::string>{});
}

TEST(ActionsRegistry, TheShakesResetAlsoSetsItsWorkingState) {
  // The reset switches the wobble on and the countdown weight to 1; a scene's action keeps its
  // construction values (wobble off, weight 0.5) until its first entry, as it is not reset.
  GameObjectShake2D built;
  EXPECT_FALSE(built.rotation_on());
  EXPECT_TRUE(built.lerp_mode());
  EXPECT_FALSE(built.curve_mode());
  GameObjectShake2D reset;
  reset.reset();
  EXPECT_TRUE(reset.rotation_on());
  EXPECT_TRUE(reset.lerp_mode());  // untouched by the reset
  EXPECT_EQ(reset.remaining_time(), 0.0f);
}

}  // namespace
}  // namespace p2d::actions
