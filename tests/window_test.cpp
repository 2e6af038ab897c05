// SPDX-License-Identifier: GPL-3.0-or-later
// The window offscreen: its frame, pages, texts and fonts found by
// objectName, and RUN, CLOSE and the error box driven through it; the
// results panel's context menu, saving and the comparison dialog.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Affinity.h"
#include "Centring.h"
#include "ComparisonDialog.h"
#include "DiagnosticRows.h"
#include "FakeMachine.h"
#include "Fonts.h"
#include "HomepageAddress.h"
#include "Locale.h"
#include "MarkExplanation.h"
#include "ReportRun.h"
#include "ResultJson.h"
#include "ScratchFolder.h"
#include "StatusLine.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TotalScore.h"

namespace {

// The machine as the window tests see it: quick fakes for the start-up
// probing and the clock, so showing a window takes milliseconds.
sysinfo::StartupEnvironment FakeStartup(int* clock_measurements = nullptr) {
  testing_support::MachineFacts facts;
  facts.cache_speeds = {{32768, 40000}};  // a drop after 32 KB
  facts.loaded_mhz = 3012.25;
  facts.features = [](platform::Screen& s) {
    s.SetText(platform::Control::Panel7, "x86, MMX");
    return sysinfo::FeatureLine{{"MMX"}, {}};
  };
  facts.clock = {"2394,567", 2394.567e6};
  facts.key = platform::ProcessorKey{"Test CPU", "TestVendor", "x86 Family 6 Model 1 Stepping 2"};
  facts.clock_measurements = clock_measurements;
  return testing_support::FakeStartup(facts);
}

class TestForm : public TForm1 {
 public:
  explicit TestForm(int* clock_measurements = nullptr) {
    SetStartupEnvironment(FakeStartup(clock_measurements));
  }
};

// Until the engine's thread has nothing to do and the window shows all it
// wrote.
void WaitIdle(const TForm1& form) {
  for (int i = 0; i < 1000 && !form.EngineIdle(); ++i) QTest::qWait(5);
  ASSERT_TRUE(form.EngineIdle());
  QCoreApplication::processEvents();
}

// The start-up work runs on the engine's thread once the window is first
// shown; the window appears when it is over.
void WaitForActivation(const TForm1& form) {
  for (int i = 0; i < 400 && !form.Activated(); ++i) QTest::qWait(5);
  ASSERT_TRUE(form.Activated());
  WaitIdle(form);
}

// Shows the window and waits for its start-up work.
void ShowStarted(TForm1& form) {
  form.show();
  WaitForActivation(form);
}

// RUN, as a click starts it, to its end.
void RunToEnd(TForm1& form) {
  QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
  WaitIdle(form);
}

// From a fake kernel or test on the engine's thread: what the user does on
// the window meanwhile, done on the window's thread.
// The hand-off goes through a lock and a promise, which ThreadSanitizer
// sees (Qt's own blocking call it would not).
void OnWindow(TForm1& form, const std::function<void()>& act) {
  struct HandOff {
    std::mutex lock;
    const std::function<void()>* act = nullptr;
    std::promise<void> done;
  };
  auto hand_off = std::make_shared<HandOff>();
  {
    const std::lock_guard<std::mutex> held(hand_off->lock);
    hand_off->act = &act;
  }
  std::future<void> done = hand_off->done.get_future();
  QMetaObject::invokeMethod(
      &form,
      [hand_off] {
        const std::function<void()>* act = nullptr;
        {
          const std::lock_guard<std::mutex> held(hand_off->lock);
          act = hand_off->act;
        }
        (*act)();
        hand_off->done.set_value();
      },
      Qt::QueuedConnection);
  done.wait();
}

template <typename T = QWidget>
T* Find(const QWidget& root, const char* name) {
  T* w = root.findChild<T*>(QString::fromLatin1(name));
  if (w == nullptr) ADD_FAILURE() << "no " << name;
  return w;
}

QString LabelText(const QWidget& root, const char* name) {
  const auto* label = Find<QLabel>(root, name);
  return label != nullptr ? label->text() : QString();
}

TEST(CentringTest, HalfTheScreenLessHalfTheWindow) {
  struct Case {
    int sw, sh, ww, wh, left, top;
  };
  for (const Case& c : {Case{1024, 768, 274, 201, 375, 284}, Case{1024, 768, 466, 586, 279, 91},
                        Case{1024, 500, 466, 586, 279, -43}, Case{801, 601, 3, 3, 399, 299}}) {
    const WindowPosition p = CentredPosition(c.sw, c.sh, c.ww, c.wh);
    EXPECT_EQ(p.left, c.left) << c.sw << "x" << c.sh << " " << c.ww << "x" << c.wh;
    EXPECT_EQ(p.top, c.top) << c.sw << "x" << c.sh << " " << c.ww << "x" << c.wh;
  }
}

TEST(MainWindowTest, FrameTitleAndFixedSize) {
  TestForm form;
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.size(), QSize(460, 560));
  EXPECT_EQ(form.minimumSize(), QSize(460, 560));
  EXPECT_EQ(form.maximumSize(), QSize(460, 560));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form.windowTitle(),
            QStringLiteral("    Velistra Multi Core   v. 2.0.0    -    RC1    -    ") +
                QString::fromUtf8(HomepageAddress) + QStringLiteral("     "));
  EXPECT_EQ(form.font().family(), "Tahoma");
  EXPECT_EQ(form.font().pixelSize(), 11);

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const WindowPosition centre = CentredPosition(
      screen.width(), screen.height(), form.frameGeometry().width(), form.frameGeometry().height());
  EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(centre.left, centre.top));

  auto* close = Find<QPushButton>(form, "Button2");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "CLOSE");
  EXPECT_EQ(close->geometry(), QRect(376, 496, 65, 25));

  auto* status = Find<QStatusBar>(form, "StatusBar1");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->currentMessage(),
            "  Close all programms for more clear results and click [RUN] Button");
  EXPECT_EQ(status->geometry(), QRect(0, 535, 460, 25));
  status->ensurePolished();
  EXPECT_EQ(status->font().family(), "Tahoma");
  EXPECT_TRUE(status->font().bold());
  EXPECT_EQ(status->font().pixelSize(), 13);

  for (const auto& [name, interval] : {std::pair{"Timer1", 500}, {"Timer2", 1000}}) {
    auto* timer = form.findChild<QTimer*>(name);
    ASSERT_NE(timer, nullptr) << name;
    EXPECT_EQ(timer->interval(), interval);
    EXPECT_FALSE(timer->isActive());
  }
}

TEST(MainWindowTest, PageControlsAndTabCaptions) {
  TestForm form;
  struct Pages {
    const char* control;
    QRect geometry;
    std::vector<std::pair<const char*, const char*>> tabs;
  };
  const Pages pages[] = {
      {"PageControl1",
       QRect(2, 6, 450, 193),
       {{"TabSheet1", "CPU Info"}, {"TabSheet2", "Ram Info"}, {"TabSheet3", "  About  "}}},
      {"PageControl2",
       QRect(3, 200, 448, 329),
       {{"TabSheet4", "CPU Benchmark"}, {"TabSheet5", " Diagnostic "}}},
  };
  for (const Pages& p : pages) {
    auto* tabs = Find<QTabWidget>(form, p.control);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->geometry(), p.geometry) << p.control;
    EXPECT_EQ(tabs->count(), int(p.tabs.size())) << p.control;
    EXPECT_EQ(tabs->currentIndex(), 0) << p.control;
    for (int i = 0; i < std::min(tabs->count(), int(p.tabs.size())); ++i) {
      EXPECT_EQ(tabs->widget(i)->objectName(), p.tabs[i].first);
      EXPECT_EQ(tabs->tabText(i), p.tabs[i].second);
    }
  }
}

TEST(MainWindowTest, AboutPageTextsAndHomepageLink) {
  TestForm form;
  EXPECT_EQ(LabelText(form, "Label65"), "Program was present \"AS IS\", without any garanties");
  EXPECT_EQ(LabelText(form, "Label66"), "Result=(ALU*0,75+FPU*0,25)*0.35+MULTI*0,65");
  EXPECT_FALSE(LabelText(form, "Label63").isEmpty());
  for (const char* name : {"Label99", "Label100", "Label101", "Label102", "Label103", "Label104"})
    EXPECT_FALSE(LabelText(form, name).isEmpty()) << name;

  const std::vector<std::pair<const char*, const char*>> listings = {
      {"Label74", "fld y"},       {"Label75", "fld x"},       {"Label76", "fyl2x"},
      {"Label77", "fld st(0)"},   {"Label78", "frndint"},     {"Label79", "fsubr st(0),st(1)"},
      {"Label80", "f2xm1"},       {"Label81", "fld1"},        {"Label82", "faddp"},
      {"Label83", "fscale"},      {"Label84", "fxch st(1) "}, {"Label98", "fstp st"},
      {"Label97", "xor eax,eax"}, {"Label96", "@@read:"},     {"Label85", "mov edi,[ebx+eax] "},
      {"Label86", "add eax,64"},  {"Label87", "cmp eax,edx"}, {"Label88", "jb  @@read"},
      {"Label89", "dec ecx "},    {"Label90", "jnz @@rep "},  {"Label91", "call GetTickCount"},
      {"Label92", "pop edx"},     {"Label93", "pop edi "},    {"Label94", "pop ebx"},
      {"Label95", "sub eax,edx"}};
  for (const auto& [name, text] : listings) EXPECT_EQ(LabelText(form, name), text) << name;

  auto* link = Find<QLabel>(form, "Label105");
  ASSERT_NE(link, nullptr);
  const QString home = QString::fromUtf8(HomepageAddress);
  EXPECT_EQ(link->text(), "Statistic:     " + home + "/");
  EXPECT_EQ(link->toolTip(), "Click to go Homepage");
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link->geometry(), QRect(118, 134, 189, 14));
  link->ensurePolished();
  EXPECT_EQ(link->font().family(), "Arial");
  EXPECT_TRUE(link->font().bold());
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->font().pixelSize(), 11);

  std::vector<QUrl> opened;
  std::vector<QString> notices;
  form.SetNoticeBox([&](const QString& message) { notices.push_back(message); });
  bool browser = true;
  form.SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return browser;
  });
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  // Without the "/" the caption shows; a bare host name opens as a web address.
  EXPECT_EQ(opened[0], QUrl::fromUserInput(home));
  EXPECT_FALSE(opened[0].isLocalFile());
  EXPECT_TRUE(notices.empty());
  // A desktop that cannot open the address: the user is told, with the address.
  browser = false;
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].contains(home)) << notices[0].toStdString();
}

const char* const kSlots[] = {"Panel25", "Panel26", "Panel27", "Panel28", "Panel29", "Panel30",
                              "Panel31", "Panel32", "Panel33", "Panel34", "Panel35", "Panel36",
                              "Panel37", "Panel38", "Panel39", "Panel40", "Panel42", "Panel43",
                              "Panel44", "Panel45", "Panel46", "Panel47", "Panel48", "Panel49",
                              "Label56", "Label57", "Label58", "Label59"};

TEST(BenchmarkPageTest, RowsCaptionsAndSlotsAtStart) {
  TestForm form;
  for (const char* name : kSlots) EXPECT_EQ(LabelText(form, name), "0") << name;
  for (const auto& [name, title] : {std::pair{"GroupBox1", "ALU Speed"},
                                    {"GroupBox2", "FPU Speed"},
                                    {"GroupBox3", "Multi Thread Speed"}}) {
    auto* box = Find<QGroupBox>(form, name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), title);
  }
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"Label26", "Fibonachi digits"},
      {"Label27", "Factorial formula"},
      {"Label28", "Ferma formula"},
      {"Label29", "Brute force "},
      {"Label30", "Matrix addition"},
      {"Label31", "Matrix multiply"},
      {"Label32", "Quick sort [256kb]"},
      {"Label33", "Non-attack Queens"},
      {"Label34", "Hyperbolic cosecant"},
      {"Label35", "Hyperbolic tangent"},
      {"Label36", "Digit Pi  "},
      {"Label38", "Mandelbrot's fractal"},
      {"Label39", "Pictures morphing"},
      {"Label37", "Factorial"},
      {"Label40", "Prime"},
      {"Label41", "Digit"},
      {"Label42", "e    "},
      {"Label43", "Fibonachi digits"},
      {"Label44", "Factorial formula"},
      {"Label45", "Ferma formula"},
      {"Label46", "Quick sort [256kb]"},
      {"Label47", "Hyperbolic cosecant"},
      {"Label48", "Digit  "},
      {"Label73", "e  "},
      {"Label49", "Pictures morphing"},
      {"Label50", "Prime"},
      {"Label51", "System results"},
      {"Label52", "ALU Score:"},
      {"Label53", "FPU Score:"},
      {"Label54", "MT Score:"},
      {"Label55", "Total Score:"}};
  for (const auto& [name, text] : rows) EXPECT_EQ(LabelText(form, name), text) << name;
  auto* run = Find<QPushButton>(form, "Button1");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->text(), "RUN");
  EXPECT_EQ(run->geometry(), QRect(72, 112, 65, 25));
}

// Kernels that report 1000 ms (the ALU ones may act on the window
// meanwhile) on a two-processor machine whose priority is left alone.
bench::BenchmarkSetup FakeKernels(std::function<void(int)> during_alu_row = {}) {
  bench::BenchmarkSetup k = testing_support::FakeBenchmark();
  for (std::size_t i = 0; i < k.alu.size(); ++i)
    k.alu[i].kernel = [i = static_cast<int>(i), during_alu_row] {
      if (during_alu_row) during_alu_row(i);
      return 1000;
    };
  return k;
}

// Fake diagnostic tests that pump once and may act on the window meanwhile.
diag::DiagnosticEnvironment FakeDiagnostic(std::function<void(int)> during_row = {}) {
  diag::DiagnosticEnvironment env;
  for (int i = 0; i < static_cast<int>(diag::kRowCount); ++i)
    env.*diag::kRowTable[static_cast<std::size_t>(i)].test =
        [i, during_row](platform::Screen& s, const diag::RunState&, const diag::CacheParameters&) {
          s.Pump();
          if (during_row) during_row(i);
          return std::int64_t{0};
        };
  env.hardware = {};  // the machine's own reports stay out of these texts
  return env;
}

TEST(RunCommandTest, RunFillsThePageAndTheScoreLine) {
  TestForm form;
  ShowStarted(form);
  form.SetBenchmarkSetup(FakeKernels());
  QTest::mouseClick(Find<QPushButton>(form, "Button1"), Qt::LeftButton);
  EXPECT_TRUE(form.CommandRunning());  // on the engine's thread; the click returned
  WaitIdle(form);
  EXPECT_FALSE(form.CommandRunning());
  EXPECT_EQ(LabelText(form, "Panel25"), "19000");
  EXPECT_EQ(LabelText(form, "Panel32"), "29500");
  EXPECT_EQ(LabelText(form, "Panel40"), "21000");
  EXPECT_EQ(LabelText(form, "Panel42"), "38000");  // two workers of 19000
  EXPECT_EQ(LabelText(form, "Panel49"), "43000");
  EXPECT_EQ(LabelText(form, "Label54"), "MT Score 2T:");
  EXPECT_EQ(Find<QGroupBox>(form, "GroupBox1")->title(), "ALU Speed: 23937 Mark");
  EXPECT_EQ(Find<QGroupBox>(form, "GroupBox2")->title(), "FPU Speed: 25000 Mark");
  EXPECT_EQ(Find<QGroupBox>(form, "GroupBox3")->title(), "Multi Thread Speed: 44750");
  const auto& r = form.session().results();
  EXPECT_EQ(LabelText(form, "Label59"), QString::number(r.TotalScore));
  EXPECT_EQ(Find<QStatusBar>(form, "StatusBar1")->currentMessage(),
            QString::fromStdString("  Your system scores: " + std::to_string(r.TotalScore) +
                                   " Mark!   Checksum: " + r.ResultCode));
  for (const QChar ch : QString::fromStdString(r.ResultCode)) EXPECT_FALSE(ch.isDigit());
}

TEST(RunCommandTest, EachMarkExplainsItselfInItsHintAfterARun) {
  TestForm form;
  ShowStarted(form);
  const bench::BenchmarkSetup setup = FakeKernels();
  form.SetBenchmarkSetup(setup);
  // Every timed row's slot, by the object name the form gives it.
  const auto slot_name = [](int row) {
    return std::string(platform::ControlName(bench::RowAt(row).slot));
  };
  for (int row = 0; row < bench::kTimedRows; ++row)
    EXPECT_EQ(Find(form, slot_name(row).c_str())->toolTip(), "") << slot_name(row);
  RunToEnd(form);
  for (int row = 0; row < bench::kTimedRows; ++row) {
    const bench::Group group = bench::RowAt(row).group;
    const bench::GroupRows& rows = group == bench::Group::kAlu   ? setup.alu
                                   : group == bench::Group::kFpu ? setup.fpu
                                                                 : setup.mt;
    const bench::Row& r = rows[static_cast<std::size_t>(row - bench::GroupFirstRow(group))];
    const bool single = row < bench::kMtFirstRow;
    const std::int32_t mark = r.constant / 1000;
    const std::string line = single
                                 ? bench::ExplainMark(row, r.constant, {1000}, 2, mark)
                                 : bench::ExplainMark(row, r.constant, {1000, 1000}, 2, 2 * mark);
    // The slot's text stays the mark; the hint says what it stands for.
    const std::string slot = slot_name(row);
    EXPECT_EQ(LabelText(form, slot.c_str()), QString::number(single ? mark : 2 * mark));
    EXPECT_EQ(Find(form, slot.c_str())->toolTip(), QString::fromStdString(line)) << slot;
  }
}

TEST(RunCommandTest, SecondRunDuringARunIsIgnored) {
  TestForm form;
  ShowStarted(form);
  int kernel_calls = 0;
  form.SetBenchmarkSetup(FakeKernels([&](int row) {
    ++kernel_calls;
    if (row == 2)
      OnWindow(form,
               [&] { QTest::mouseClick(Find<QPushButton>(form, "Button1"), Qt::LeftButton); });
  }));
  RunToEnd(form);
  EXPECT_EQ(kernel_calls, bench::GroupRowCount(bench::Group::kAlu));  // one run's ALU rows
  EXPECT_EQ(LabelText(form, "Panel28"), "24500");
}

// CLOSE (or the close box) during a command shows at once that it was
// taken, ends the command at its next stop point once the kernel or test
// that runs has returned, keeps nothing of a RUN cut short, and quits.
TEST(RunCommandTest, CloseDuringACommandEndsItAtItsNextStopPoint) {
  for (const bool diagnostic : {false, true})
    for (const bool close_box : {false, true}) {
      SCOPED_TRACE(std::string(diagnostic ? "Test it, " : "RUN, ") +
                   (close_box ? "close box" : "CLOSE"));
      TestForm form;
      ShowStarted(form);
      std::vector<std::string> events;
      form.SetQuit([&] { events.push_back("quit"); });
      auto* close_button = Find<QPushButton>(form, "Button2");
      const auto during = [&](int row) {
        events.push_back("row " + std::to_string(row));
        if (row != 3) return;
        OnWindow(form, [&] {
          EXPECT_TRUE(close_button->isEnabled());
          EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
          if (close_box)
            form.close();
          else
            QTest::mouseClick(close_button, Qt::LeftButton);
          // The click was taken, visibly and before the row has ended:
          // CLOSE greyed, the pointer busy, no text changed.
          EXPECT_FALSE(close_button->isEnabled());
          EXPECT_EQ(close_button->text(), "CLOSE");
          ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
          EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        });
      };
      if (diagnostic) {
        form.SetDiagnosticEnvironment(FakeDiagnostic(during));
        QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
      } else {
        form.SetBenchmarkSetup(FakeKernels(during));
        QTest::mouseClick(Find<QPushButton>(form, "Button1"), Qt::LeftButton);
      }
      WaitIdle(form);
      EXPECT_EQ(events, (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "quit"}));
      EXPECT_FALSE(form.isVisible());
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
      EXPECT_FALSE(form.session().last_run());  // nothing kept of a RUN cut short
      if (diagnostic) {
        EXPECT_FALSE(form.Timer2->isActive());
        EXPECT_EQ(LabelText(form, "Panel57"), "");  // row 5 never started
      } else {
        EXPECT_EQ(LabelText(form, "Panel29"), "0");
        EXPECT_EQ(Find<QStatusBar>(form, "StatusBar1")->currentMessage(),
                  "  Do not move mouse or press any keys during test...");
      }
    }
}

TEST(RunCommandTest, CloseWhenIdleEndsAtOnce) {
  TestForm form;
  ShowStarted(form);
  int quits = 0;
  form.SetQuit([&] { ++quits; });
  QTest::mouseClick(Find<QPushButton>(form, "Button2"), Qt::LeftButton);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(form.isVisible());
}

TEST(RunCommandTest, ZeroMillisecondKernelShowsTheErrorBox) {
  TestForm form;
  ShowStarted(form);
  std::vector<QString> errors;
  form.SetErrorBox([&](const QString& message) {
    EXPECT_TRUE(form.CommandRunning());  // nothing starts behind the box
    errors.push_back(message);
  });
  bench::BenchmarkSetup k = FakeKernels();
  k.alu[5].kernel = [] { return 0; };
  form.SetBenchmarkSetup(k);
  RunToEnd(form);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Division by zero.");
  EXPECT_EQ(LabelText(form, "Panel29"), "28000");
  EXPECT_EQ(LabelText(form, "Panel30"), "0");
  EXPECT_EQ(Find<QStatusBar>(form, "StatusBar1")->currentMessage(),
            "  Do not move mouse or press any keys during test...");
  EXPECT_EQ(Find<QGroupBox>(form, "GroupBox1")->title(), "ALU Speed");
  // The handler ended; the next RUN is taken again.
  form.SetBenchmarkSetup(FakeKernels());
  RunToEnd(form);
  EXPECT_EQ(Find<QGroupBox>(form, "GroupBox1")->title(), "ALU Speed: 23937 Mark");
}

// What the window shows at the moment it first appears.
class FirstShowWatcher : public QObject {
 public:
  explicit FirstShowWatcher(QWidget& form) : form_(form) { form.installEventFilter(this); }
  std::vector<QString> texts;  // Panel4, Panel5, Panel6, Panel10, Panel11

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &form_ && event->type() == QEvent::Show && texts.empty())
      for (const char* name : {"Panel4", "Panel5", "Panel6", "Panel10", "Panel11"})
        texts.push_back(LabelText(form_, name));
    return false;
  }

 private:
  QWidget& form_;
};

TEST(StartupTest, SplashFirstThenTheWindowAlreadyFilled) {
  int clock_measurements = 0;
  TestForm form(&clock_measurements);
  FirstShowWatcher first_show(form);
  EXPECT_FALSE(form.splash().isVisible());
  form.show();
  // The work runs on the engine's thread: the window is not up yet.
  EXPECT_FALSE(form.isVisible());
  WaitForActivation(form);
  EXPECT_TRUE(form.isVisible());
  // The probing and then the activation ran before the window appeared: it
  // came up with every slot filled, never with "N/A" where a value came.
  EXPECT_EQ(first_show.texts,
            (std::vector<QString>{"Test CPU [2394,567 Mhz]", "x86 Family 6 Model 1 Stepping 2",
                                  "TestVendor", "2394,567 Mhz", "32 Kbyte"}));
  // The splash had its fifteen dots and is hidden again.
  EXPECT_FALSE(form.splash().isVisible());
  EXPECT_EQ(LabelText(form.splash(), "Label3"), "[...............");
  EXPECT_EQ(LabelText(form, "Panel8"), "32 Kbyte");
  EXPECT_EQ(LabelText(form, "Panel15"), "5000 Mb/s");
  EXPECT_EQ(LabelText(form, "Panel9"), "Dual Core");
  EXPECT_EQ(LabelText(form, "Panel7"), "x86, MMX");
  EXPECT_EQ(form.session().probe().L1CacheSize, 32768);
  EXPECT_EQ(clock_measurements, 1);
  // Activating the window, now or when the user comes back to it later,
  // measures nothing again.
  form.activateWindow();
  (void)QTest::qWaitForWindowActive(&form);
  QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&form, &deactivate);
  QCoreApplication::sendEvent(&form, &activate);
  WaitIdle(form);
  EXPECT_EQ(clock_measurements, 1);
}

TEST(RamInfoTest, PageSwitchesTheTimerAndRefreshes) {
  TestForm form;
  ShowStarted(form);
  for (const char* slot :
       {"Panel17", "Panel18", "Panel19", "Panel20", "Panel21", "Panel22", "Panel23", "Label24"})
    EXPECT_EQ(LabelText(form, slot), "N/D") << slot;
  auto* pages = Find<QTabWidget>(form, "PageControl1");
  ASSERT_NE(pages, nullptr);
  EXPECT_FALSE(form.Timer1->isActive());
  pages->setCurrentWidget(Find(form, "TabSheet2"));
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.Timer1->interval(), 500);

  // A tick while the last refresh still runs is let go.
  form.Timer1Timer();
  form.Timer1Timer();
  WaitIdle(form);
  EXPECT_EQ(form.session().memory_page().HistoryIndex, 1);
  form.Timer1Timer();
  WaitIdle(form);
  EXPECT_EQ(form.session().memory_page().HistoryIndex, 2);
  EXPECT_TRUE(LabelText(form, "Panel21").endsWith(" Kbyte"));
  EXPECT_TRUE(LabelText(form, "Label24").endsWith("%"));
  EXPECT_EQ(LabelText(form, "Panel23"), "2394,567 Mhz");
  EXPECT_FALSE(Find<QLabel>(form, "Image1")->pixmap().isNull());

  pages->setCurrentWidget(Find(form, "TabSheet3"));
  EXPECT_FALSE(form.Timer1->isActive());
  pages->setCurrentWidget(Find(form, "TabSheet2"));
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.session().memory_page().HistoryIndex, 2);  // the sweep goes on where it stopped
}

TEST(RamInfoTest, AnErrorOfTheTimerIsShownOnceUntilWhatIsWrongChanges) {
  TestForm form;
  platform::MemoryStatus status;  // no physical memory: 0 / 0
  status.source = "/proc/meminfo";
  form.SetMemoryStatusReader([&] { return status; });
  std::vector<QString> errors;
  // The error box is modal: Timer1 ticks on inside it, here with figures
  // that are wrong in a new way.
  form.SetErrorBox([&](const QString& message) {
    errors.push_back(message);
    status.avail_phys = 1024;
    form.Timer1Timer();
  });
  ShowStarted(form);
  const auto tick = [&form] {
    form.Timer1Timer();
    WaitIdle(form);
  };
  tick();
  EXPECT_EQ(errors, (std::vector<QString>{"Invalid floating point operation."}));
  // The tick inside the box was let go; the new fault shows once after it.
  for (int i = 0; i < 4; ++i) tick();
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(Find(form, "Panel22")->toolTip(),
            "The system reported inconsistent figures (/proc/meminfo: MemTotal is 0 kB; "
            "MemAvailable above MemTotal). The part in use is shown as 0.");

  status.total_phys = 4096;  // figures that add up again
  tick();
  EXPECT_EQ(LabelText(form, "Label24"), "75%");
  EXPECT_EQ(Find(form, "Panel22")->toolTip(), "");
  EXPECT_EQ(errors.size(), 2u);
}

TEST(DiagnosticPageTest, RowsBoxesAndButtonsAtStart) {
  TestForm form;
  for (const diag::RowDescription& row : diag::kRowTable) {
    EXPECT_EQ(LabelText(form, std::string(row.caption_label).c_str()),
              QString::fromUtf8(row.caption.data(), static_cast<qsizetype>(row.caption.size())));
    const std::string box(platform::ControlName(row.check_box));
    auto* check = Find<QCheckBox>(form, box.c_str());
    ASSERT_NE(check, nullptr) << box;
    EXPECT_EQ(check->text(), "On");
    EXPECT_TRUE(check->isChecked()) << box;
    const std::string slot(platform::ControlName(row.slot));
    EXPECT_EQ(LabelText(form, slot.c_str()), "") << slot;
  }
  EXPECT_EQ(LabelText(form, "Label72"), "Stability diagnostic");
  EXPECT_EQ(LabelText(form, "Label25"), "* Can work in 1-4 threads");
  EXPECT_EQ(LabelText(form, "Label64"), "...");
  auto* repeat = Find<QCheckBox>(form, "CheckBox5");
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(repeat->text(), "Repeat checked");
  EXPECT_FALSE(repeat->isChecked());
  EXPECT_EQ(Find<QPushButton>(form, "Button3")->text(), "Test it");
  EXPECT_EQ(Find<QPushButton>(form, "Button5")->text(), "Stop it");
  EXPECT_TRUE(Find<QLabel>(form, "Image2")->isHidden());
}

TEST(DiagnosticPageTest, TestItRunsAPassWithTheTimerOn) {
  TestForm form;
  ShowStarted(form);
  std::vector<bool> timer_during;
  int benchmark_kernels = 0;
  bench::BenchmarkSetup setup = FakeKernels([&](int) { ++benchmark_kernels; });
  form.SetBenchmarkSetup(setup);
  form.SetDiagnosticEnvironment(FakeDiagnostic([&](int row) {
    OnWindow(form, [&] {
      timer_during.push_back(form.Timer2->isActive());
      // RUN and a second "Test it" while the diagnostic runs are ignored.
      if (row == 0) {
        QTest::mouseClick(Find<QPushButton>(form, "Button1"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
      }
    });
  }));
  QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
  WaitIdle(form);
  EXPECT_EQ(timer_during, std::vector<bool>(diag::kRowCount, true));
  EXPECT_FALSE(form.Timer2->isActive());
  EXPECT_EQ(benchmark_kernels, 0);
  EXPECT_EQ(form.session().diagnostic_state().PassCount, 1);
  for (const diag::RowDescription& row : diag::kRowTable) {
    const std::string slot(platform::ControlName(row.slot));
    EXPECT_EQ(LabelText(form, slot.c_str()), "done: Ok") << slot;
  }
  EXPECT_EQ(Find<QPushButton>(form, "Button5")->text(), "Stop");
}

TEST(DiagnosticPageTest, StopItDuringRepeatedPassesEndsTheRun) {
  TestForm form;
  ShowStarted(form);
  Find<QCheckBox>(form, "CheckBox5")->setChecked(true);
  int turns = 0;
  form.SetDiagnosticEnvironment(FakeDiagnostic([&](int) {
    if (++turns == 12) {
      OnWindow(form,
               [&] { QTest::mouseClick(Find<QPushButton>(form, "Button5"), Qt::LeftButton); });
      // A second of the elapsed time passes while the row winds down.
      OnWindow(form, [&] { form.Timer2Timer(); });
    }
  }));
  QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
  WaitIdle(form);
  // The click reaches the window at the next row's pump; no row after that
  // one runs.
  EXPECT_EQ(turns, 13);
  EXPECT_EQ(LabelText(form, "Panel59"), "stopped: Ok");
  EXPECT_EQ(form.session().diagnostic_state().PassCount, 2);
  EXPECT_TRUE(form.session().diagnostic_state().StopFlag);
  EXPECT_EQ(LabelText(form, "Label64"), "Test\"s stoped by user");
  EXPECT_FALSE(form.Timer2->isActive());
}

TEST(DiagnosticPageTest, AnErrorShowsTheBoxAndStopsTheElapsedTime) {
  TestForm form;
  ShowStarted(form);
  std::vector<QString> errors;
  form.SetErrorBox([&](const QString& message) { errors.push_back(message); });
  diag::DiagnosticEnvironment env = FakeDiagnostic();
  env.ram_write = [](platform::Screen&, const diag::RunState&,
                     const diag::CacheParameters&) -> std::int64_t { throw std::bad_alloc(); };
  form.SetDiagnosticEnvironment(env);
  QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
  WaitIdle(form);
  EXPECT_EQ(errors, (std::vector<QString>{"Out of memory."}));
  EXPECT_FALSE(form.Timer2->isActive());
  EXPECT_FALSE(form.CommandRunning());
}

// Whether any pixel of the widget as drawn is red.
bool DrawsRed(QWidget& w) {
  const QImage image = w.grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
    }
  return false;
}

TEST(DiagnosticPageTest, ARowThatMetWrongValuesSaysHowManyInRed) {
  TestForm form;
  ShowStarted(form);  // its first activation raises the stop flag
  diag::DiagnosticEnvironment env = FakeDiagnostic();
  env.l1_read = [](platform::Screen&, const diag::RunState&, const diag::CacheParameters&,
                   diag::Findings& found) {
    found.Wrong("reading", diag::Place::kByteOffset, 0x28, diag::Bits64(1),
                diag::Bits64(0x0000040000000001));
    found.Add(22);
  };
  // The row is held on the first processor the process may use; the hint
  // names it with its place on the fake machine, and counts the row's wrong
  // values on it.
  const int held = platform::AllowedProcessors().front();
  env.placement.row_processor = [held] { return held; };
  const platform::Topology topology = testing_support::PlainTopology(2);
  const std::string place = topology.Find(held) != nullptr
                                ? platform::ProcessorPlaceText(*topology.Find(held))
                                : "processor " + std::to_string(held);
  form.SetDiagnosticEnvironment(env);
  QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
  WaitIdle(form);
  auto* wrong = Find<QLabel>(form, "Panel55");
  auto* sound = Find<QLabel>(form, "Panel52");
  EXPECT_EQ(wrong->text(), "done: 23 errors");
  EXPECT_EQ(wrong->toolTip().toStdString(),
            "Wrong values found: 23 (processor " + std::to_string(held) +
                ": 23). First: row 2, pass 1, " + place +
                ", reading: byte offset 0x28, expected 0x0000000000000001, found "
                "0x0000040000000001 (1 bit differs: bit 42).");
  EXPECT_TRUE(DrawsRed(*wrong));
  EXPECT_EQ(sound->text(), "done: Ok");
  EXPECT_EQ(sound->toolTip(), "");
  EXPECT_FALSE(DrawsRed(*sound));
  // Where it stands and how large it is stay as they were.
  EXPECT_EQ(wrong->geometry(), QRect(144, 47, 129, 17));

  // The next run finds the row sound: its text goes back to the usual colour.
  form.SetDiagnosticEnvironment(FakeDiagnostic());
  QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
  WaitIdle(form);
  EXPECT_EQ(wrong->text(), "done: Ok");
  EXPECT_EQ(wrong->toolTip(), "");
  EXPECT_FALSE(DrawsRed(*wrong));
}

TEST(SplashTest, CreatedHiddenCentredWithItsLabels) {
  TForm2 splash;
  EXPECT_EQ(splash.objectName(), "Form2");
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(splash.size(), QSize(274, 201));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const WindowPosition centre = CentredPosition(screen.width(), screen.height(), 274, 201);
  EXPECT_EQ(splash.pos(), QPoint(centre.left, centre.top));
  EXPECT_EQ(Find(splash, "Panel1")->geometry(), QRect(0, 0, 273, 201));
  auto* picture = Find<QLabel>(splash, "Image1");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), QRect(2, 2, 270, 196));
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(LabelText(splash, "Label2"), "Velistra Multi Core");
  EXPECT_EQ(LabelText(splash, "Label1"), "preparing");
  EXPECT_EQ(LabelText(splash, "Label3"), "[");
  EXPECT_EQ(LabelText(splash, "Label4"), "]");
}

// The final score line is the user's to copy: every character must show.
// Its longest forms: the total at the far end of the 32-bit range the formula
// allows (eleven characters), and a 20-character checksum, once as the
// formula builds it and once made of the table's widest letter.
TEST(StatusLineTest, LongestScoreLineFitsItsPanel) {
  TestForm form;
  auto* line = Find<StatusLine>(form, "StatusBar1");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->MessageRect().width(), line->width());  // no grip, no margins taken
  line->ensurePolished();
  const QFont designed = line->font();
  EXPECT_EQ(line->TextFont(), designed);

  bench::Results extreme;
  extreme.AluScore = extreme.FpuScore = extreme.MtScore = std::numeric_limits<std::int32_t>::min();
  std::string clock = "2394,567";
  bench::ShowResults(form.screen(), extreme, clock);
  const QString built = line->currentMessage();
  EXPECT_EQ(extreme.TotalScore, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(extreme.ResultCode.size(), 20u);

  const QFontMetrics design(line->font());
  QChar widest = QLatin1Char(bench::kDigitLetters[0]);
  for (const char* p = bench::kDigitLetters; *p != '\0'; ++p)
    if (design.horizontalAdvance(QLatin1Char(*p)) > design.horizontalAdvance(widest))
      widest = QLatin1Char(*p);
  const QString widest_line = QStringLiteral("  Your system scores: ") +
                              QString::number(extreme.TotalScore) +
                              QStringLiteral(" Mark!   Checksum: ") + QString(20, widest);

  for (const QString& text : {built, widest_line}) {
    form.screen().SetText(platform::Control::StatusBar1, text.toStdString());
    EXPECT_EQ(line->currentMessage(), text);
    const QFont font = line->TextFont();
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), line->MessageRect().width())
        << text.toStdString();
    EXPECT_EQ(font.family(), "Tahoma");
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 13);
  }
  // A line that fits is drawn as designed, not condensed.
  form.screen().SetText(platform::Control::StatusBar1, bench::kIdleStatusText);
  EXPECT_EQ(line->TextFont(), designed);
}

// How much ink a face puts on paper for a sample text.
long Ink(const QFont& font) {
  QImage image(400, 60, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(4, 40, QStringLiteral("Velistra Score 0123456789 Checksum"));
  p.end();
  long ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += 255 - image.scanLine(y)[x];
  return ink;
}

// Bold must look bold: a face that only carries the bold name (wider spacing,
// regular strokes) puts no more ink on paper than the regular one.
TEST(FontsTest, BoldControlsUseABoldFace) {
  TestForm form;
  const std::vector<const QWidget*> bold = {
      Find(form, "StatusBar1"),      Find(form, "Label24"),         Find(form, "Label42"),
      Find(form, "Label51"),         Find(form, "Label52"),         Find(form, "Label53"),
      Find(form, "Label54"),         Find(form, "Label55"),         Find(form, "Label56"),
      Find(form, "Label57"),         Find(form, "Label58"),         Find(form, "Label59"),
      Find(form, "Label72"),         Find(form, "Label73"),         Find(form, "Label105"),
      Find(form.splash(), "Label1"), Find(form.splash(), "Label2"), Find(form.splash(), "Label3"),
      Find(form.splash(), "Label4")};
  for (const QWidget* w : bold) {
    ASSERT_NE(w, nullptr);
    const_cast<QWidget*>(w)->ensurePolished();
    QFont regular = w->font();
    EXPECT_TRUE(regular.bold()) << w->objectName().toStdString();
    regular.setBold(false);
    EXPECT_GT(Ink(w->font()), Ink(regular) * 6 / 5) << w->objectName().toStdString();
  }
}

TEST(AccessibilityTest, ValueSlotsAreNamedByTheirCaptions) {
  TestForm form;
  std::vector<std::pair<std::string, std::string>> value_slots = {
      {"Panel4", "CPU Name"},
      {"Panel5", "Family Id"},
      {"Panel6", "Vendor"},
      {"Panel7", "Features"},
      {"Panel11", "Core Cache L1"},
      {"Panel8", "Core Cache L2"},
      {"Panel9", "Core Number"},
      {"Panel10", "Core Speed"},
      {"Panel12", "L1 Speed"},
      {"Panel13", "L2 Speed"},
      {"Panel14", "Mem read"},
      {"Panel15", "Mem write"},
      {"Panel17", "Virtual memory"},
      {"Panel18", "Virtual mem. in use"},
      {"Panel19", "Size of pagefile"},
      {"Panel20", "Pagefile in use"},
      {"Panel21", "Physical memory"},
      {"Panel22", "Physical mem. in use"},
      {"Panel23", "Core realtime clock"},
      {"Panel25", "Fibonachi digits"},
      {"Panel26", "Factorial formula"},
      {"Panel27", "Ferma formula"},
      {"Panel28", "Brute force"},
      {"Panel29", "Matrix addition"},
      {"Panel30", "Matrix multiply"},
      {"Panel31", "Quick sort [256kb]"},
      {"Panel32", "Non-attack Queens"},
      {"Panel33", "Hyperbolic cosecant"},
      {"Panel34", "Hyperbolic tangent"},
      {"Panel35", "Digit Pi"},
      {"Panel36", "Mandelbrot's fractal"},
      {"Panel37", "Pictures morphing"},
      {"Panel38", "Factorial"},
      {"Panel39", "Prime"},
      {"Panel40", "Digit e"},
      {"Panel42", "Fibonachi digits"},
      {"Panel43", "Factorial formula"},
      {"Panel44", "Ferma formula"},
      {"Panel45", "Quick sort [256kb]"},
      {"Panel46", "Hyperbolic cosecant"},
      {"Panel47", "Digit e"},
      {"Panel48", "Pictures morphing"},
      {"Panel49", "Prime"},
      {"Label56", "ALU Score"},
      {"Label57", "FPU Score"},
      {"Label58", "MT Score"},
      {"Label59", "Total Score"}};
  for (const diag::RowDescription& row : diag::kRowTable)
    value_slots.emplace_back(platform::ControlName(row.slot), row.caption);
  for (const auto& [name, caption] : value_slots) {
    auto* slot = Find<QLabel>(form, name.c_str());
    ASSERT_NE(slot, nullptr);
    slot->setText(QStringLiteral("48 Kbyte"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(slot);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromStdString(caption)) << name;
    EXPECT_EQ(a->text(QAccessible::Value), "48 Kbyte") << name;
    ASSERT_NE(a->textInterface(), nullptr) << name;
    EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()), "48 Kbyte");
  }
  // The name follows its caption when the run rewrites it.
  form.screen().SetText(platform::Control::Label54, "MT Score 2T:");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Find(form, "Label58"))->text(QAccessible::Name),
            "MT Score 2T");
  // Every command and check box is reached with the Tab key.
  for (const char* name :
       {"Button1", "Button2", "Button3", "Button5", "CheckBox1", "CheckBox2", "CheckBox3",
        "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9"})
    EXPECT_TRUE(Find(form, name)->focusPolicy() & Qt::TabFocus) << name;
}

// The tooltip that shows for a control, if any.
QWidget* ShownToolTip(QWidget* control) {
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), control->mapToGlobal(QPoint(4, 4)));
  QCoreApplication::sendEvent(control, &help);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "qtooltip_label" && w->isVisible()) return w;
  return nullptr;
}

TEST(ToolTipTest, WrappedToTheWindowInTheTooltipFace) {
  TestForm form;
  ShowStarted(form);
  QString long_hint;
  for (int i = 0; i < 12; ++i) long_hint += QStringLiteral("Instruction sets executed: SSE4.1 ");
  long_hint += QStringLiteral(
      "\nNot executed: AVX-512-with-a-very-long-name-without-any-blank-in-it-at-all");
  form.screen().SetHint(platform::Control::Panel7, long_hint.toStdString());
  for (const char* name : {"Panel7", "Label105"}) {
    QWidget* tip = ShownToolTip(Find(form, name));
    ASSERT_NE(tip, nullptr) << name;
    EXPECT_LE(tip->width(), form.width()) << name;
    EXPECT_EQ(tip->font(), QToolTip::font()) << name;
    QToolTip::hideText();
  }
  EXPECT_EQ(Find(form, "Label105")->toolTip(), "Click to go Homepage");
}

// ---- results: keep, save, compare ---------------------------------------------------

const std::string kResultFixtures = std::string(VELISTRA_FIXTURES) + "/results";

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string FreshResultsFolder(const char* name) {
  const std::string folder = testing_support::ScratchFolder("window_results") + "/" + name;
  std::filesystem::remove_all(folder);
  return folder;
}

// The context menu a right click on the results panel opens (its picture
// and labels pass the click on), with the three entries and the setting;
// "Save results as…" waits for a complete RUN.
TEST(ResultsMenuTest, ARightClickOnTheResultsPanelOpensTheMenu) {
  TestForm form;
  form.SetResultsFolder(FreshResultsFolder("menu"));
  ShowStarted(form);
  for (const char* name : {"Image3", "Label56", "Panel50"}) {
    QWidget* target = Find(form, name);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &click);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "ResultsMenu" && w->isVisible()) menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr) << name;
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, QStringList({QString::fromUtf8("Save results as\u2026"),
                                  QString::fromUtf8("Compare with a saved result\u2026"),
                                  "Open results folder", "", "Save every result"}))
        << name;
    EXPECT_FALSE(menu->actions()[0]->isEnabled());  // nothing run yet
    EXPECT_TRUE(menu->actions()[4]->isCheckable());
    menu->close();
  }
  form.SetBenchmarkSetup(FakeKernels());
  RunToEnd(form);
  std::unique_ptr<QMenu> after(form.CreateResultsMenu(&form));
  EXPECT_TRUE(after->actions()[0]->isEnabled());
}

// Each complete RUN is saved as the report saves it, unless the setting is
// off; a folder that cannot be written shows one box for the same failure,
// and RUN goes on working.
TEST(ResultsMenuTest, RunSavesItsResultUnlessTheSettingIsOff) {
  TestForm form;
  const std::string folder = FreshResultsFolder("runs");
  form.SetResultsFolder(folder);
  std::vector<QString> notices;
  form.SetNoticeBox([&](const QString& message) { notices.push_back(message); });
  ShowStarted(form);
  form.SetBenchmarkSetup(FakeKernels());
  form.SetSaveEveryResult(true);
  RunToEnd(form);
  const std::vector<std::string> files = FilesIn(folder);
  ASSERT_EQ(files.size(), 1u);
  ASSERT_TRUE(form.session().last_run());
  const results::ResultRecord saved = results::LoadRecord(files[0]);
  EXPECT_EQ(saved, *form.session().last_run());
  EXPECT_EQ(saved.program, "velistra");
  EXPECT_EQ(saved.processor.name, "Test CPU");
  EXPECT_EQ(saved.processor.clock_hz, 2394.567e6);
  const results::BenchRow& mt_prime = saved.benchmark.groups[2].rows[7];
  EXPECT_EQ(mt_prime.mark, 43000);
  EXPECT_EQ(LabelText(form, "Panel49"), "43000");  // the last workers' sums reached the slot
  EXPECT_EQ(mt_prime.SlowestMs(), 1000);

  // velistra-report on the same fake machine makes the same record.
  report::ReportEnvironment env;
  env.startup = FakeStartup();
  env.benchmark = FakeKernels();
  const testing_support::Outcome o =
      testing_support::Report(env, {"--bench", "--json", "--no-save"});
  ASSERT_EQ(o.status, 0) << o.err;
  results::ResultRecord from_report = results::ParseRecord(o.out, "velistra-report --json");
  from_report.program = saved.program;
  from_report.time = saved.time;
  EXPECT_EQ(from_report, saved);
  EXPECT_EQ(saved.benchmark.total_score, form.session().results().TotalScore);

  // "Save results as…" writes the same file where the user says.
  const std::string copy = folder + "/copy.json";
  form.SetFileChooser([&](const QString&, bool save) {
    EXPECT_TRUE(save);
    return QString::fromStdString(copy);
  });
  form.SaveResultsAs();
  WaitIdle(form);  // the engine's thread writes it
  EXPECT_EQ(results::LoadRecord(copy), saved);
  std::filesystem::remove(copy);

  // The setting, as the menu's check item changes it.
  std::unique_ptr<QMenu> menu(form.CreateResultsMenu(&form));
  menu->actions()[4]->setChecked(false);
  EXPECT_FALSE(form.SaveEveryResult());
  RunToEnd(form);
  EXPECT_EQ(FilesIn(folder).size(), 1u);
  form.SetSaveEveryResult(true);

  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/file") << "in the way";
  form.SetResultsFolder(folder + "/file/results");
  RunToEnd(form);
  RunToEnd(form);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], QString::fromStdString("The result could not be saved:\n" + folder +
                                               "/file: Not a directory"));
  EXPECT_FALSE(form.CommandRunning());
  EXPECT_EQ(LabelText(form, "Panel25"), "19000");
}

// A row that ran on a performance core in A and an efficiency core in B is
// marked "!" beside its ratio, says so on its tip, and the note explains it;
// a row whose kinds agree or are unknown is not marked.
TEST(ComparisonDialogTest, RowsOnDifferentKindsOfCoreAreMarked) {
  results::Comparison c;
  results::ComparedRow differing;
  differing.name = "FPU Digit Pi";
  differing.a = 28000;
  differing.b = 14000;
  differing.ratio = 0.5;
  differing.a_core_type = "performance";
  differing.b_core_type = "efficiency";
  differing.core_types_differ = true;
  results::ComparedRow same = differing;
  same.name = "FPU Prime";
  same.b_core_type = "performance";
  same.core_types_differ = false;
  c.rows = {differing, same};
  ComparisonDialog dialog(c, nullptr);
  const QTableWidget* table = dialog.Table();
  EXPECT_EQ(table->item(0, 3)->text(), "0.500 !");
  EXPECT_EQ(table->item(0, 3)->toolTip(),
            "A ran on a performance core, B on an efficiency core: the marks compare the cores, "
            "not the machines");
  EXPECT_EQ(table->item(1, 3)->text(), "0.500");
  EXPECT_EQ(table->item(1, 3)->toolTip(), "");
  const auto* note = dialog.findChild<QLabel*>("ComparisonNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->text().contains("! the row ran on different kinds of core in A and B"));
}

// Before any RUN, "Compare with a saved result…" asks for two files (A
// first); the dialog shows every row with both marks and the ratio, and
// Esc closes it. After a RUN one file is compared with that RUN.
TEST(ComparisonDialogTest, ShowsTheRowsAndClosesOnEsc) {
  TestForm form;
  form.SetResultsFolder(FreshResultsFolder("compare"));
  ShowStarted(form);
  std::vector<QString> asked;
  std::vector<QString> answers = {QString::fromStdString(kResultFixtures + "/a.json"),
                                  QString::fromStdString(kResultFixtures + "/b.json")};
  form.SetFileChooser([&](const QString& caption, bool save) {
    EXPECT_FALSE(save);
    asked.push_back(caption);
    const QString answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  form.CompareWithSavedResult();
  EXPECT_EQ(asked, std::vector<QString>({"First result (A)", "Second result (B)"}));
  auto* dialog = form.findChild<ComparisonDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  const QTableWidget* table = dialog->Table();
  ASSERT_EQ(table->rowCount(), bench::kTimedRows + 4);  // the rows, 3 group scores, the total
  const auto row = [table](int r) {
    QStringList cells;
    for (int c = 0; c < 4; ++c) cells << table->item(r, c)->text();
    return cells;
  };
  EXPECT_EQ(row(0), QStringList({"ALU Fibonachi digits", "19000", "38000", "2.000 *"}));
  EXPECT_EQ(row(1), QStringList({"ALU Factorial formula", "22000", "22440", "1.020"}));
  EXPECT_EQ(row(21), QStringList({"MT Digit e", "0", "42000", "- *"}));
  EXPECT_EQ(row(27), QStringList({"Total Score", "37558", "40000", "1.065 *"}));
  // The bar of a row: painted right of the middle for B faster, left for
  // slower.
  QImage image(dialog->size(), QImage::Format_RGB32);
  dialog->render(&image);
  const auto bar_colour = [&](int r, int dx) {
    const QRect cell = table->visualRect(table->model()->index(r, 4));
    const QPoint at = table->viewport()->mapTo(dialog, cell.center() + QPoint(dx, 0));
    return image.pixelColor(at);
  };
  EXPECT_EQ(bar_colour(0, 20), QColor(0x2e, 0x8b, 0x57));
  EXPECT_EQ(bar_colour(10, -20), QColor(0xc0, 0x39, 0x2b));
  EXPECT_NE(bar_colour(10, 20), QColor(0xc0, 0x39, 0x2b));
  const QPointer<ComparisonDialog> watched(dialog);
  QTest::keyClick(dialog, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());  // closed and gone

  form.SetBenchmarkSetup(FakeKernels());
  RunToEnd(form);
  asked.clear();
  answers = {QString::fromStdString(kResultFixtures + "/a.json")};
  form.CompareWithSavedResult();
  EXPECT_EQ(asked, std::vector<QString>({QString::fromUtf8("Compare with a saved result")}));
  dialog = form.findChild<ComparisonDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Table()->item(0, 1)->text(), "19000");  // A: the file
  EXPECT_EQ(dialog->Table()->item(0, 2)->text(), "19000");  // B: the RUN
  dialog->close();
}

TEST(ResultsMenuTest, OpenResultsFolderMakesItAndSaysWhenNothingOpensIt) {
  TestForm form;
  const std::string folder = FreshResultsFolder("open") + "/results";
  form.SetResultsFolder(folder);
  std::vector<QUrl> opened;
  std::vector<QString> notices;
  bool file_manager = true;
  form.SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return file_manager;
  });
  form.SetNoticeBox([&](const QString& message) { notices.push_back(message); });
  form.OpenResultsFolder();
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(folder)));
  EXPECT_TRUE(notices.empty());
  file_manager = false;
  form.OpenResultsFolder();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], QString::fromStdString("No program on this desktop opens folders.\n"
                                               "The results folder is " +
                                               folder));
}

// A right click on the Diagnostic page (a row's caption passes it on)
// opens the menu of threads; the choice reaches every row of the next
// "Test it" and is kept.
TEST(DiagnosticMenuTest, TheThreadsChosenReachEveryRowAndAreKept) {
  TestForm form;
  ShowStarted(form);
  const int processors = static_cast<int>(platform::AllowedProcessors().size());
  std::mutex mutex;
  // The threads row 1 ran on, and how many each was told the row has.
  std::set<std::thread::id> threads_seen;
  std::set<std::int32_t> threads_told;
  diag::DiagnosticEnvironment env = FakeDiagnostic();
  env.l1_write = [&](platform::Screen& s, const diag::RunState&, const diag::CacheParameters& c) {
    s.SetText(platform::Control::Panel52, "writing");
    const bool shows = s.Text(platform::Control::Panel52) == "writing";
    std::unique_lock lock(mutex);
    threads_seen.insert(std::this_thread::get_id());
    threads_told.insert(c.Threads);
    // The thread that shows the texts ends the row once each had its turn.
    while (shows && threads_seen.size() < static_cast<std::size_t>(c.Threads)) {
      lock.unlock();
      s.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    return std::int64_t{0};
  };
  form.SetDiagnosticEnvironment(env);
  const auto test_it = [&] {
    threads_seen.clear();
    threads_told.clear();
    QTest::mouseClick(Find<QPushButton>(form, "Button3"), Qt::LeftButton);
    WaitIdle(form);
    return std::make_pair(threads_seen.size(), threads_told);
  };
  const auto one = std::make_pair(std::size_t{1}, std::set<std::int32_t>{1});
  EXPECT_EQ(test_it(), one);

  QWidget* target = Find(form, "Label60");
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                          target->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(target, &click);
  QMenu* menu = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "DiagnosticMenu" && w->isVisible()) menu = qobject_cast<QMenu*>(w);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (const QAction* a : menu->actions()) texts << a->text();
  EXPECT_EQ(texts,
            QStringList({"Test each row on one processor",
                         QString("Test each row on all %1 processors at once").arg(processors)}));
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->actions()[1]->trigger();
  menu->close();
  EXPECT_EQ(form.DiagnosticThreads(), 0);
  // Row 1 runs on each processor, each thread told how many there are.
  EXPECT_EQ(test_it(), std::make_pair(static_cast<std::size_t>(processors),
                                      std::set<std::int32_t>{processors}));

  std::unique_ptr<QMenu> again(form.CreateDiagnosticMenu(&form));
  EXPECT_TRUE(again->actions()[1]->isChecked());
  again->actions()[0]->trigger();
  EXPECT_EQ(form.DiagnosticThreads(), 1);
  EXPECT_EQ(test_it(), one);
}

}  // namespace

int main(int argc, char** argv) {
  // No display needed: the offscreen platform unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Results and settings go to folders of the tests' own, never the user's.
  qputenv("XDG_DATA_HOME", testing_support::ScratchFolder("window_data").c_str());
  qputenv("XDG_CONFIG_HOME", testing_support::ScratchFolder("window_config").c_str());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::UseUserLocaleExceptNumbers();  // as the program's own start does
  LoadFonts();
  return RUN_ALL_TESTS();
}
