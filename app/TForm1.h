// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window. Its event handlers are thin: each hands one engine call
// to the engine's thread, which writes to the window through its screen.
// A command (RUN, "Test it") runs one at a time; an error it raises comes
// back as the standard error box; CLOSE during a command ends it at its
// next stop point and then the program. The window's own thread only draws
// and answers the user.

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BenchmarkRun.h"
#include "DiagnosticRun.h"
#include "EngineScreen.h"
#include "EngineThread.h"
#include "QtScreen.h"
#include "ResultRecord.h"
#include "Session.h"
#include "Startup.h"

class QMenu;
class TForm2;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  inline static const QString kApplicationTitle = QStringLiteral("Velistra M. C.");

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Seams for tests; the defaults are the error box, the desktop's URL
  // handler, the application's quit, and the real kernels and machine.
  void SetErrorBox(std::function<void(const QString&)> show) { show_error_ = std::move(show); }
  // The opener says whether the desktop could open the address; when it
  // could not, the notice box tells the user so.
  void SetUrlOpener(std::function<bool(const QUrl&)> open) { open_url_ = std::move(open); }
  void SetNoticeBox(std::function<void(const QString&)> show) { show_notice_ = std::move(show); }
  void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }
  void SetBenchmarkSetup(bench::BenchmarkSetup setup) { benchmark_setup_ = std::move(setup); }
  void SetStartupEnvironment(sysinfo::StartupEnvironment env) { startup_env_ = std::move(env); }
  void SetDiagnosticEnvironment(diag::DiagnosticEnvironment env);
  void SetMemoryStatusReader(std::function<platform::MemoryStatus()> read) {
    read_memory_status_ = std::move(read);
  }
  // Where RUN saves its results (the user's data folder by default).
  void SetResultsFolder(std::string folder) { results_folder_ = std::move(folder); }
  // Asks the user for a result file, to write (`save`) or to read; "" when
  // the user cancels. The default is the desktop's file dialog.
  void SetFileChooser(std::function<QString(const QString& caption, bool save)> choose) {
    choose_file_ = std::move(choose);
  }

  // The results panel's context menu, as a right click on the panel opens
  // it.
  QMenu* CreateResultsMenu(QWidget* parent);
  // The "Save every result" setting, kept between sessions.
  bool SaveEveryResult() const;
  void SetSaveEveryResult(bool on);

  // The Diagnostic page's context menu, as a right click on the page opens
  // it: whether "Test it" runs each row on one processor or on all at once.
  QMenu* CreateDiagnosticMenu(QWidget* parent);
  // The threads each row runs on at once, a setting kept between sessions:
  // 1, or 0 for one per processor the program may use (full load).
  std::int32_t DiagnosticThreads() const;
  void SetDiagnosticThreads(std::int32_t threads);

  QtScreen& screen() { return *screen_; }
  // The engine's state: read it only while EngineIdle() (no command runs,
  // for the last RUN's record).
  const session::Session& session() const { return *session_; }
  TForm2& splash() { return *form2_; }
  bool CommandRunning() const { return command_running_; }
  // The start-up work (probing, then the clock and the processor's record)
  // is over and the window is shown.
  bool Activated() const { return started_; }
  // Nothing runs or waits on the engine's thread, and nothing the window
  // handed it is unanswered; what it wrote may still wait in the window's
  // queue (the next event processing shows it).
  bool EngineIdle() const;
  // Showing the window first runs the start-up work, with the splash
  // standing alone; the window appears once it is over, already filled.
  void setVisible(bool visible) override;

  QTimer* Timer1;
  QTimer* Timer2;

 signals:
  // The splash, the program's first window, is up and the engine's thread
  // is about to start: Qt has read what it reads of the environment, and no
  // thread of the program's own runs yet.
  void SplashShown();

 public slots:
  void Button1Click();  // RUN
  void Button2Click();  // CLOSE
  void Label105Click();
  void Button3Click();  // "Test it"
  void Button5Click();  // "Stop it"
  void Timer2Timer();
  void TabSheet2Show();
  void TabSheet2Hide();
  void Timer1Timer();
  void SaveResultsAs();
  void CompareWithSavedResult();
  void OpenResultsFolder();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  // On the engine's thread: the start-up probing, then the activation work.
  void FormShow();
  void FormActivate();
  // Centres the window by its outer frame once the window manager has
  // announced the frame, before the window is mapped.
  void CentreByFrame();
  // How engine work ended: normally, with an error for the error box, or
  // cut short at a stop point because the program is closing.
  struct Outcome {
    std::exception_ptr error;
    bool abandoned = false;
  };
  // On the engine's thread: runs work and says how it ended; the one place
  // that sorts what engine work raises.
  static Outcome Attempt(const std::function<void()>& work);
  // On the window's thread: the error box for an error, nothing otherwise.
  void ShowError(std::exception_ptr error);
  // On the engine's thread: runs a handler; an error it raises ends it and
  // shows the error box. The program's closing passes through.
  void Guarded(const std::function<void()>& handler);
  // Hands a long command to the engine: one at a time, errors to the error
  // box, and the program ends once it is over when the user asked to close
  // meanwhile.
  void RunCommand(std::function<void()> command);
  // On the window's thread: the command is over.
  void CommandEnded(std::exception_ptr error);
  // On the engine's thread: saves the complete RUN just kept when asked.
  void SaveRun(bool save, const std::string& folder);
  // A failed save shows one box; the same failure again shows none.
  void SaveFailed(const std::string& message);
  // A result file read back, or nothing after the notice box said why not.
  std::optional<results::ResultRecord> LoadChosen(const QString& path);

  std::unique_ptr<Ui::TForm1> ui_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<QtScreen> screen_;
  sysinfo::StartupEnvironment startup_env_;
  diag::DiagnosticEnvironment diag_env_;
  bool starting_ = false;
  bool started_ = false;
  bool shown_ = false;
  bench::BenchmarkSetup benchmark_setup_;
  bool command_running_ = false;
  // A refresh of the Ram Info page waits or runs on the engine's thread, or
  // its error box is open (Timer1 goes on ticking inside the box's event
  // loop): the ticks meanwhile are let go.
  bool refresh_pending_ = false;
  std::function<platform::MemoryStatus()> read_memory_status_ = [] {
    return platform::ReadMemoryStatus();
  };
  bool close_requested_ = false;
  std::function<void(const QString&)> show_error_;
  std::function<void(const QString&)> show_notice_;
  std::function<bool(const QUrl&)> open_url_;
  std::function<void()> quit_;
  std::string results_folder_;
  std::string last_save_error_;
  std::function<QString(const QString&, bool)> choose_file_;
  // Last: the engine's thread is joined before anything it uses goes.
  std::unique_ptr<EngineScreen> engine_screen_;
  std::unique_ptr<session::Session> session_;
  std::unique_ptr<EngineThread> engine_;
};
