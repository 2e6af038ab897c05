// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a window goes to stand in the middle of the screen: half the screen
// less half the window, each halved with truncation, and no clamping (a
// window taller than the screen gets a negative top).

struct WindowPosition {
  int left;
  int top;
};

WindowPosition CentredPosition(int screen_width, int screen_height, int outer_width,
                               int outer_height);
