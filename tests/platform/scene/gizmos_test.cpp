// Gizmos: the shapes a component draws for the editor, recorded with their colour.
#include "platform/scene/gizmos.h"

#include <gtest/gtest.h>

namespace p2d {
namespace {

TEST(Drawing, GizmosAreRecordedWithTheirColour) {
  Gizmos g;
  g.set_color({1, 0, 0, 1});
  g.line({0, 0, 0}, {1, 0, 0});
  g.set_color({0, 1, 0, 1});
  g.wire_circle({1, 0, 0}, 0.25f);
  ASSERT_EQ(g.shapes().size(), 2u);
  EXPECT_EQ(g.shapes()[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(g.shapes()[1].kind, GizmoShape::Kind::WireCircle);
  EXPECT_EQ(g.shapes()[1].radius, 0.25f);
}

}  // namespace
}  // namespace p2d
