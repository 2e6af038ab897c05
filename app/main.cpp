// SPDX-License-Identifier: GPL-3.0-or-later
// Velistra Multi Core: processor and memory information, a processor
// benchmark and a stability diagnostic, in one window.

#include <QApplication>

#include "CommandLine.h"
#include "Fonts.h"
#include "Locale.h"
#include "PlatformSetup.h"
#include "TForm1.h"

int main(int argc, char** argv) {
  // --help, --version and mistakes are answered before any window exists.
  if (const std::optional<int> status = HandleCommandLine(argc, argv)) return *status;
  PreparePlatform(argc, argv);
  QApplication app(argc, argv);
  // Qt has taken the user's locale for the C library; numbers go back to "C".
  platform::UseUserLocaleExceptNumbers();
  // The name the desktop shows for the program. Not the display name: Qt
  // would append that to the main window's caption.
  QApplication::setApplicationName(TForm1::kApplicationTitle);
  // The menu entry (and AppStream id) the desktop matches the window to.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.velistra.Velistra"));
  LoadFonts();

  TForm1 form1;  // creates the splash too, hidden; showing the main window shows it first
  // The splash and then the main window appear once the event loop runs;
  // the environment is the user's again before the engine's thread starts.
  QObject::connect(&form1, &TForm1::SplashShown, &ForgetPlatformDefaults);
  form1.show();
  return app.exec();
}
