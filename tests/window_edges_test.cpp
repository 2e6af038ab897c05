// SPDX-License-Identifier: GPL-3.0-or-later
// The window's edges a user meets, offscreen: the comparison dialog on a
// small screen with long file names, disturbed rows, scores and a scale
// that tells small ratios apart; the accessible names of the diagnostic
// page; "Save results as…"; where the settings are kept; the command line.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Comparison.h"
#include "ComparisonDialog.h"
#include "DiagnosticRows.h"
#include "FakeMachine.h"
#include "Fonts.h"
#include "Locale.h"
#include "ResultJson.h"
#include "ResultStore.h"
#include "ScratchFolder.h"
#include "TForm1.h"
#include "Version.h"

namespace fs = std::filesystem;

namespace {

const std::string kResultFixtures = std::string(VELISTRA_FIXTURES) + "/results";

class TestForm : public TForm1 {
 public:
  TestForm() { SetStartupEnvironment(testing_support::FakeStartup()); }
};

template <typename T = QWidget>
T* Find(const QWidget& root, const char* name) {
  T* w = root.findChild<T*>(QString::fromLatin1(name));
  if (w == nullptr) ADD_FAILURE() << "no " << name;
  return w;
}

// A complete RUN on fake kernels, in the window shown and started.
void RunAndWait(TForm1& form) {
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Activated() && form.EngineIdle(); }, 10000));
  form.SetBenchmarkSetup(testing_support::FakeBenchmark());
  form.Button1Click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !form.CommandRunning() && form.session().last_run(); }, 10000));
}

results::ResultRecord Fixture(const char* name) {
  return results::LoadRecord(kResultFixtures + "/" + name);
}

QString Cell(const QTableWidget& table, int row, int column) {
  return table.item(row, column)->text();
}

// ---- the comparison dialog ----------------------------------------------------------

// A long file name leaves the dialog within the screen: the name is
// shortened in the middle and given whole in the heading's tooltip. The
// group scores and the total are rows of their own; Close closes.
TEST(ComparisonDialogEdgesTest, FitsTheScreenShowsTheScoresAndCloses) {
  const std::string long_path = "/home/someone/" + std::string(60, 'x') +
                                "/benchmarks/of/the/old/machine/" + std::string(60, 'y') +
                                "/2026-12-01T10-00-00Z.json";
  const results::Comparison c =
      results::Compare(Fixture("a.json"), long_path, Fixture("b.json"), "b.json");
  TestForm form;  // the window's font reaches the dialog, as in the program
  auto* dialog = new ComparisonDialog(c, &form);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  const QRect screen = dialog->screen()->availableGeometry();
  EXPECT_LE(dialog->frameGeometry().width(), screen.width());
  EXPECT_LE(dialog->frameGeometry().height(), screen.height());

  const QString a = dialog->Heading(0)->text();
  EXPECT_TRUE(a.startsWith("A: /home/someone/xxx")) << a.toStdString();
  EXPECT_TRUE(a.contains(QChar(0x2026))) << a.toStdString();
  EXPECT_TRUE(a.endsWith("-00Z.json (2026-12-01T10:00:00Z, Test CPU 3000 [2446.164 Mhz])"))
      << a.toStdString();
  // Shortened to the room there is, in the font it is drawn in, not more.
  EXPECT_LE(dialog->Heading(0)->sizeHint().width(), dialog->width());
  EXPECT_GE(dialog->Heading(0)->sizeHint().width(), screen.width() - 100);
  EXPECT_EQ(dialog->Heading(0)->toolTip(),
            QString::fromStdString("A: " + long_path +
                                   " (2026-12-01T10:00:00Z, Test CPU 3000 [2446.164 Mhz])"));
  EXPECT_EQ(dialog->Heading(1)->text(),
            "B: b.json (2026-12-02T11:30:00Z, Other CPU 4000 [3000.000 Mhz])");

  const QTableWidget& table = *dialog->Table();
  // The timed rows, then the three group scores and the total.
  const int alu_score = bench::kTimedRows;
  ASSERT_EQ(table.rowCount(), alu_score + 4);
  const auto row = [&](int r) {
    return QStringList{Cell(table, r, 0), Cell(table, r, 1), Cell(table, r, 2), Cell(table, r, 3)};
  };
  EXPECT_EQ(row(alu_score), QStringList({"ALU Score", "23937", "26367", "1.102"}));
  EXPECT_EQ(row(alu_score + 1), QStringList({"FPU Score", "25000", "23250", "0.930"}));
  EXPECT_EQ(row(alu_score + 2), QStringList({"MT Score", "39500", "39375", "0.997"}));
  EXPECT_EQ(row(alu_score + 3), QStringList({"Total Score", "37558", "40000", "1.065 *"}));

  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  ASSERT_NE(close, nullptr);
  const QPointer<ComparisonDialog> watched(dialog);
  QTest::mouseClick(close, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

// A result whose rows were all disturbed: every figure of its side, and
// the scores they make, carry the mark with the reason in the tooltip;
// the other side's undisturbed figures carry none.
TEST(ComparisonDialogEdgesTest, DisturbedFiguresAreMarkedOnTheirSide) {
  results::ResultRecord b = Fixture("b.json");
  for (results::BenchGroup& group : b.benchmark.groups)
    for (results::BenchRow& r : group.rows) r.disturbed = true;
  results::ResultRecord a = Fixture("a.json");
  a.benchmark.groups[0].rows[1].disturbed = true;  // ALU Factorial formula
  ComparisonDialog dialog(results::Compare(a, "a.json", b, "b.json"));
  const QTableWidget& table = *dialog.Table();
  const QString mark = QStringLiteral(" \u2020");
  for (int r = 0; r < table.rowCount(); ++r) {
    EXPECT_TRUE(Cell(table, r, 2).endsWith(mark)) << r;
    EXPECT_TRUE(table.item(r, 2)->toolTip().startsWith("Disturbed: ")) << r;
  }
  EXPECT_EQ(Cell(table, 0, 1), "19000");
  EXPECT_EQ(Cell(table, 1, 1), "22000" + mark);
  const int alu_score = bench::kTimedRows;  // after the timed rows
  EXPECT_EQ(Cell(table, alu_score, 1), "23937" + mark);
  EXPECT_EQ(Cell(table, alu_score + 1, 1), "25000");         // FPU Score
  EXPECT_EQ(Cell(table, alu_score + 3, 1), "37558" + mark);  // Total Score
  EXPECT_TRUE(Find<QLabel>(dialog, "ComparisonNote")->text().contains(QChar(0x2020)));
}

// Bars are as long as the ratio's logarithm against the largest ratio in
// the table: a tenth fills the half cell, a half stands at about 30 % of it.
TEST(ComparisonDialogEdgesTest, BarsTellATenthFromAHalf) {
  results::ResultRecord b = Fixture("a.json");
  std::vector<results::BenchRow>& rows = b.benchmark.groups[0].rows;
  rows[0].mark /= 10;  // ALU Fibonachi digits: 0.1
  rows[1].mark /= 2;   // ALU Factorial formula: 0.5
  rows[0].spread.reset();
  rows[1].spread.reset();
  ComparisonDialog dialog(results::Compare(Fixture("a.json"), "a.json", b, "b.json"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QTableWidget& table = *dialog.Table();
  QImage image(dialog.size(), QImage::Format_RGB32);
  dialog.render(&image);
  // The red bar's length along the middle of a row's bar cell.
  const auto bar = [&](int r) {
    const QRect cell = table.visualRect(table.model()->index(r, 4));
    int length = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QPoint at = table.viewport()->mapTo(&dialog, QPoint(x, cell.center().y()));
      if (image.pixel(at) == QColor(0xc0, 0x39, 0x2b).lighter(150).rgb()) ++length;
    }
    return length;
  };
  const int half_cell = (table.visualRect(table.model()->index(0, 4)).width() - 8) / 2;
  EXPECT_NEAR(bar(0), half_cell, 2);
  EXPECT_NEAR(bar(1), half_cell * 0.30103, 2);
  EXPECT_EQ(bar(2), 0);  // 1.000
}

// ---- accessible names ---------------------------------------------------------------

TEST(AccessibilityEdgesTest, CheckBoxesAndStatusLinesAreNamedForWhatTheyAre) {
  TestForm form;
  // Each row's box is named after its row, "Repeat checked" for what it does.
  std::vector<std::pair<std::string, std::string>> boxes;
  for (const diag::RowDescription& row : diag::kRowTable)
    boxes.emplace_back(platform::ControlName(row.check_box), row.caption);
  boxes.emplace_back("CheckBox5", "Repeat the checked tests until stopped");
  for (const auto& [name, expected] : boxes) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Find(form, name.c_str()));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->role(), QAccessible::CheckBox) << name;
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromStdString(expected)) << name;
  }
  form.screen().SetText(platform::Control::Label24, "75%");
  form.screen().SetText(platform::Control::Label64, "Test\"s stoped by user");
  const std::pair<const char*, const char*> lines[] = {
      {"Label24", "Physical memory load"},
      {"Label64", "Diagnostic status"},
  };
  for (const auto& [name, expected] : lines) {
    auto* label = Find<QLabel>(form, name);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromStdString(expected)) << name;
    EXPECT_EQ(a->text(QAccessible::Value), label->text()) << name;
  }
}

// ---- "Save results as…" and the settings file ---------------------------------------

// The desktop's dialog opens in the results folder with the run's time as
// the name; a name typed without an extension is saved with ".json", by
// the dialog or, for a chooser that adds none, by the window.
TEST(SaveAsEdgesTest, SuggestsTheRunsTimeAndAddsJson) {
  TestForm form;
  const std::string folder = testing_support::ScratchFolder("edges_save_as");
  // Files of an earlier run of the test would make the dialog ask to replace them.
  fs::remove_all(folder);
  fs::create_directories(folder);
  form.SetResultsFolder(folder);
  form.SetSaveEveryResult(true);  // so the folder lists the run's own file
  RunAndWait(form);
  const QString suggested =
      QString::fromStdString(results::SuggestedFileName(*form.session().last_run()));
  EXPECT_TRUE(suggested.endsWith("Z.json")) << suggested.toStdString();
  // The dialog is answered once it is up and waiting for the user.
  QString shown;
  bool answered = false;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << "the file dialog asked: " << box->text().toStdString();
      box->reject();
      // And the file dialog goes too, so the test ends rather than waits.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<QFileDialog*>(w))
          QMetaObject::invokeMethod(open, "reject", Qt::QueuedConnection);
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || answered) return;
    // The user types once the folder's files are listed: the dialog selects
    // its suggested file again when the listing comes in, which would undo
    // a name typed before.
    const auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (list == nullptr || list->model() == nullptr ||
        list->model()->rowCount(list->rootIndex()) == 0)
      return;
    // Typed without an extension, key by key into the focused name field:
    // the dialog lets go of its suggested file as the user types there, and
    // only there (it stays selected, and Save takes it, while the field has
    // no focus).
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
      ADD_FAILURE() << "the file dialog has no name field";
      QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      answered = true;
      return;
    }
    if (!name->hasFocus()) {
      QApplication::setActiveWindow(dialog);
      name->setFocus();
      return;
    }
    answered = true;
    const QStringList selected = dialog->selectedFiles();
    shown = selected.isEmpty() ? QString() : selected.constFirst();
    name->clear();
    QTest::keyClicks(name, QStringLiteral("my-run"));
    // As the Save button does, once this tick is over.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  answer.start();
  form.SaveResultsAs();
  answer.stop();
  // The engine's thread writes the file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.EngineIdle(); }, 10000));
  EXPECT_EQ(shown, QDir(QString::fromStdString(folder)).filePath(suggested));
  EXPECT_TRUE(fs::exists(folder + "/my-run.json"));
  EXPECT_FALSE(fs::exists(folder + "/my-run"));

  form.SetFileChooser(
      [&](const QString&, bool) { return QString::fromStdString(folder + "/other"); });
  form.SaveResultsAs();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.EngineIdle(); }, 10000));
  EXPECT_TRUE(fs::exists(folder + "/other.json"));
  EXPECT_EQ(results::LoadRecord(folder + "/other.json"), *form.session().last_run());
}

// Where the manual page says the settings are kept.
TEST(SettingsEdgesTest, KeptInTheConfigFolder) {
  TestForm form;
  form.SetSaveEveryResult(false);
  const std::string file = std::string(qgetenv("XDG_CONFIG_HOME")) + "/velistra/velistra.conf";
  EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_FALSE(form.SaveEveryResult());
  form.SetSaveEveryResult(true);
}

// ---- the command line ---------------------------------------------------------------

TEST(CommandLineEdgesTest, AnswersHelpVersionAndMistakesAndPassesQtsOptions) {
  // The window opens: no arguments, or only Qt's own options.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"velistra"},
                                             {"velistra", "-platform", "offscreen"},
                                             {"velistra", "--style=fusion", "-reverse"},
                                             {"velistra", "-session", "1234"}})
    EXPECT_FALSE(AnswerCommandLine(args).has_value()) << args.back();

  for (const char* help : {"--help", "-h"}) {
    const std::optional<CommandLineAnswer> answer = AnswerCommandLine({"velistra", help});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->out.rfind("Usage: velistra [options]\n", 0), 0u) << answer->out;
    EXPECT_NE(answer->out.find("-v, --version"), std::string::npos) << answer->out;
    EXPECT_EQ(answer->out.find("<value>"), std::string::npos);  // Qt's options stay unlisted
    EXPECT_EQ(answer->err, "");
  }
  for (const char* version : {"--version", "-v"}) {
    const std::optional<CommandLineAnswer> answer = AnswerCommandLine({"velistra", version});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->out, std::string("velistra ") + platform::kProgramVersion + "\n");
  }
  const std::pair<std::vector<std::string>, std::string> mistakes[] = {
      {{"velistra", "--bogus"}, "velistra: Unknown option 'bogus'. Try 'velistra --help'.\n"},
      {{"velistra", "--help-all"}, "velistra: Unknown option 'help-all'. Try 'velistra --help'.\n"},
      {{"velistra", "old.json"},
       "velistra: Unexpected argument 'old.json'. Try 'velistra --help'.\n"},
      {{"velistra", "-platform"},
       "velistra: Missing value after '-platform'. Try 'velistra --help'.\n"},
      // What the message quotes reaches the terminal as text, one line, cut.
      {{"velistra", "a\x1b]0;x\x07"},
       "velistra: Unexpected argument 'a?]0;x?'. Try 'velistra --help'.\n"},
      {{"velistra", ""},
       "velistra: Unexpected argument: an empty argument. Try 'velistra --help'.\n"},
      {{"velistra", std::string(131000, 'x')},
       "velistra: Unexpected argument '" + std::string(79, 'x') +
           "\xe2\x80\xa6 Try 'velistra --help'.\n"},
  };
  for (const auto& [args, err] : mistakes) {
    const std::optional<CommandLineAnswer> answer = AnswerCommandLine(args);
    ASSERT_TRUE(answer.has_value()) << args.back();
    EXPECT_EQ(answer->status, 2) << args.back();
    EXPECT_EQ(answer->out, "") << args.back();
    EXPECT_EQ(answer->err, err);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Results and settings go to folders of the tests' own, never the user's.
  qputenv("XDG_DATA_HOME", testing_support::ScratchFolder("edges_data").c_str());
  qputenv("XDG_CONFIG_HOME", testing_support::ScratchFolder("edges_config").c_str());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::UseUserLocaleExceptNumbers();
  LoadFonts();
  return RUN_ALL_TESTS();
}
