#include <gtest/gtest.h>
TEST(Painter, Placeholder) {}
