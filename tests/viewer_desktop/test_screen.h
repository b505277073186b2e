// The screen the desktop tests run on: 800 by 600 pixels, the smallest the
// program is meant for, unless the build gives VOLMAR_TEST_SCREEN_WIDTH and
// VOLMAR_TEST_SCREEN_HEIGHT.
#pragma once

#ifndef VOLMAR_TEST_SCREEN_WIDTH
#define VOLMAR_TEST_SCREEN_WIDTH 800
#define VOLMAR_TEST_SCREEN_HEIGHT 600
#endif
