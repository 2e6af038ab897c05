// SPDX-License-Identifier: GPL-3.0-or-later
// Velistra Multi Core: processor and memory information, a processor
// benchmark and a stability diagnostic, in one window.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Fonts.h"
#include "Locale.h"
#include "PlatformSetup.h"
#include "TForm1.h"

namespace {

// Qt's messages while the application connects to the display: kept until
// it has, then passed on as Qt would have written them. Without a display
// Qt ends the program from inside its constructor (abort, status 134, and
// several lines of its own); the program says instead in one line what it
// needs and ends with status 1.
std::vector<std::pair<QtMsgType, std::string>> held_messages;
QtMessageHandler qt_handler = nullptr;

void HoldWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr,
                 "velistra: the window needs an X11 or Wayland display, and none could be "
                 "used (DISPLAY and WAYLAND_DISPLAY); velistra-report runs without one\n");
    std::_Exit(1);
  }
  (void)context;
  held_messages.emplace_back(type, text.toStdString());
}

class ConnectingToTheDisplay {
 public:
  ConnectingToTheDisplay() { qt_handler = qInstallMessageHandler(HoldWhileConnecting); }
  ~ConnectingToTheDisplay() {
    qInstallMessageHandler(qt_handler);
    for (const auto& [type, text] : held_messages)
      qt_handler(type, QMessageLogContext(), QString::fromStdString(text));
    held_messages.clear();
  }
  ConnectingToTheDisplay(const ConnectingToTheDisplay&) = delete;
  ConnectingToTheDisplay& operator=(const ConnectingToTheDisplay&) = delete;
};

// The application, made while Qt's messages are held.
QApplication* MakeApplication(int& argc, char** argv) {
  const ConnectingToTheDisplay connecting;
  return new QApplication(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and mistakes are answered before any window exists.
  if (const std::optional<int> status = HandleCommandLine(argc, argv)) return *status;
  PreparePlatform(argc, argv);
  const std::unique_ptr<QApplication> owned(MakeApplication(argc, argv));
  QApplication& app = *owned;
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
