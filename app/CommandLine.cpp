// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "PrintableText.h"
#include "Version.h"

namespace {

// Decides from the arguments alone whether the program ends at once or goes on to open its window.
// AnswerCommandLine parses them and builds the texts and the status without writing anything;
// HandleCommandLine writes those texts and replaces the status when standard output fails. An
// empty optional passes through both and means go on. Errors are settled before help, and help
// before version, so an unknown option beside --help still ends in a usage error.
constexpr const char* kProgramName = "velistra";

// Qt's own options, as QGuiApplication and QApplication take them (with a
// single dash, or two): known here so that they are no error, and left in
// argv for the application.
const char* const kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",  "qmljsdebugger",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "display", "geometry",
    "style",           "stylesheet",         "session",       "name",    "title",
};
// These take no value. Listed in the wrong array, an option would either swallow the argument
// after it or leave its own value behind as a positional argument, which is refused.
const char* const kQtOptionsAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// simplified() folds line breaks and runs of blanks into single spaces, which keeps the message on
// one line whatever the argument held.
CommandLineAnswer UsageError(const QString& message) {
  return {kCommandLineUsageStatus, "",
          std::string(kProgramName) + ": " +
              platform::MessageText(message.simplified().toStdString()) + " Try '" + kProgramName +
              " --help'.\n"};
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string>& args) {
  QCommandLineParser parser;
  // By default Qt reads a single-dash word as a bundle of one-letter options, so -platform would
  // be refused as p, l, a and so on.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QStringLiteral("Velistra Multi Core: processor and memory information, a processor\n"
                     "benchmark and a stability diagnostic, in one window. It takes no\n"
                     "arguments; velistra-report(1) makes the same measurements without a\n"
                     "window. Qt's own options (-platform, -display, -style, ...) are\n"
                     "passed on to Qt."));
  // Qt's own help option would add --help-all, which lists Qt's options
  // only once an application exists.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                QStringLiteral("Displays this help and exits."));
  parser.addOption(help);
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays the version and exits."));
  parser.addOption(version);
  for (const char* name : kQtOptionsWithValue) {
    // The value name makes the parser consume the value too: in "-platform offscreen" the second
    // word belongs to the option and is not counted as a positional argument.
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtOptionsAlone) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  QStringList arguments;
  for (const std::string& arg : args) arguments << QString::fromLocal8Bit(arg);
  // The parser skips the first entry as the program's name, so an empty list gets one.
  if (arguments.isEmpty()) arguments << QString::fromLatin1(kProgramName);
  // parse() only reports, where process() would print and exit by itself.
  if (!parser.parse(arguments)) return UsageError(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    const QString first = parser.positionalArguments().constFirst();
    return UsageError(first.isEmpty() ? QStringLiteral("Unexpected argument: an empty argument.")
                                      : QStringLiteral("Unexpected argument '%1'.").arg(first));
  }
  if (parser.isSet(help)) {
    // The usage line names the program as it is installed: Qt would take
    // the application's path, or a placeholder before there is one.
    QString text = parser.helpText();
    // Only the first line of Qt's text is replaced; everything from its first line break on is
    // kept.
    text = QStringLiteral("Usage: %1 [options]").arg(QLatin1String(kProgramName)) +
           text.mid(text.indexOf(QLatin1Char('\n')));
    return CommandLineAnswer{0, text.toStdString(), ""};
  }
  if (parser.isSet(version))
    return CommandLineAnswer{0, std::string(kProgramName) + " " + platform::kProgramVersion + "\n",
                             ""};
  return std::nullopt;
}

std::optional<int> HandleCommandLine(int argc, char** argv) {
  const std::optional<CommandLineAnswer> answer =
      AnswerCommandLine(std::vector<std::string>(argv, argv + argc));
  if (!answer) return std::nullopt;
  std::fputs(answer->err.c_str(), stderr);
  // stdout is buffered, so a full disk may show only at the flush; a complete fwrite alone does
  // not prove that the answer got out.
  if (!answer->out.empty() &&
      (std::fwrite(answer->out.data(), 1, answer->out.size(), stdout) != answer->out.size() ||
       std::fflush(stdout) != 0)) {
    std::fprintf(stderr, "%s: the answer could not be written: %s\n", kProgramName,
                 std::strerror(errno));
    return kCommandLineWriteStatus;
  }
  return answer->status;
}
