// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes the window's faces available: "Tahoma" from the system's fontconfig,
// else the copy Debian's fonts-wine ships; a bold informal sans for "Comic
// Sans MS" and a terminal's fixed-width pixel face for "Terminal" where the
// machine lacks them. Without any of these, Qt falls back to a similar
// family.
void LoadFonts();
