/*
 * Checks that a text field can be created and measures its text.
 */
#include <gtest/gtest.h>
#include "platform/text_field.h"
using namespace vintrel::platform;
TEST(Smoke, Builds) { auto f = TextField::create(); f->setText("hi"); EXPECT_GT(f->textWidth(), 0); }
