// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace {

void AddFontFile(const char* path) {
  const QString file = QString::fromLatin1(path);
  if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
}

}  // namespace

void LoadFonts() {
  if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
    // Only the regular face. The tahomabd.ttf beside it carries the bold
    // face's name, weight and wider spacing, but its outlines are the regular
    // ones, stem for stem: drawn with it, bold text is as light as regular
    // text. With the regular face alone Qt thickens the strokes of every
    // bold request itself, and bold looks bold.
    AddFontFile("/usr/share/wine/fonts/tahoma.ttf");
  }

  // The diagnostic page's title asks for "Comic Sans MS"; Debian's
  // fonts-comic-neue is a bold-capable informal sans of the same kind.
  QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));

  // The About page's listings ask for "Terminal", an 8-pixel raster face.
  // The X terminal's own 5x8 pixel face (xfonts-base) is the same kind of
  // face; fontconfig hides bitmap faces by default, so it is loaded here.
  // Elsewhere the usual terminal face of a Linux desktop stands in.
  AddFontFile("/usr/share/fonts/X11/misc/5x8.pcf.gz");
  QFont::insertSubstitutions(QStringLiteral("Terminal"),
                             {QStringLiteral("Fixed"), QStringLiteral("DejaVu Sans Mono")});
}
