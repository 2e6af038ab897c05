#pragma once

// Makes "Tahoma" available to the window: the system's fontconfig first, else
// the copies Debian's fonts-wine ships. Without either, Qt falls back to a
// similar sans-serif family.
void LoadFonts();
