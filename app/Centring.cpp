// SPDX-License-Identifier: GPL-3.0-or-later
#include "Centring.h"

WindowPosition CentredPosition(int screen_width, int screen_height, int outer_width,
                               int outer_height) {
  // C++ division truncates toward zero, as the placement rule wants.
  return {screen_width / 2 - outer_width / 2, screen_height / 2 - outer_height / 2};
}
