#include <gtest/gtest.h>
#include "screen.h"
TEST(Screen, Zero) { for (auto& r : B) r = 0; EXPECT_EQ(isitgood(), 0); EXPECT_EQ(i, 0); }
