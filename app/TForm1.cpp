// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <algorithm>
#include <new>

#include "AppError.h"
#include "Centring.h"
#include "Comparison.h"
#include "ComparisonDialog.h"
#include "HomepageAddress.h"
#include "Pictures.h"
#include "ResultFileDialog.h"
#include "ResultJson.h"
#include "ResultStore.h"
#include "Settings.h"
#include "SlotAccessibility.h"
#include "StatusLine.h"
#include "TForm2.h"
#include "ToolTips.h"
#include "Version.h"
#include "X11Window.h"
#include "ui_TForm1.h"

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(new Ui::TForm1) {
  InstallValueSlotAccessibility();
  ui_->setupUi(this);
  const QString home = QString::fromUtf8(HomepageAddress);
  setWindowTitle(QStringLiteral("    Velistra Multi Core   v. ") +
                 QString::fromLatin1(platform::kProgramVersion) +
                 QStringLiteral("    -    RC1    -    ") + home + QStringLiteral("     "));
  setWindowIcon(QIcon(IconPicture()));
  QFont base(QStringLiteral("Tahoma"));
  base.setPixelSize(11);
  setFont(base);
  // Client area 460 x 560, border fixed: the window cannot be resized.
  setFixedSize(460, 560);

  ui_->Image3->setPixmap(ResultsPicture());
  ui_->Label105->setText(QStringLiteral("Statistic:     ") + home + QStringLiteral("/"));
  ui_->Label105->installEventFilter(this);
  ui_->StatusBar1->showMessage(QString::fromLatin1(bench::kIdleStatusText));
  DescribeValueSlots(*this);
  // Tooltips no wider than the window.
  qApp->installEventFilter(new ToolTipShower(width(), this));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(500);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(1000);

  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
  SetDiagnosticEnvironment(diag::DiagnosticEnvironment{});
  ui_->Image2->setPixmap(BannerPicture());
  ui_->Image2->hide();
  connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
    if (ui_->PageControl1->currentWidget() == ui_->TabSheet2)
      TabSheet2Show();
    else
      TabSheet2Hide();
  });
  show_error_ = [this](const QString& message) {
    QMessageBox::critical(this, kApplicationTitle, message);
  };
  show_notice_ = [this](const QString& message) {
    QMessageBox::warning(this, kApplicationTitle, message);
  };
  open_url_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  quit_ = [] { QCoreApplication::quit(); };

  connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ui_->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);

  // The results panel keeps, saves and compares results through its
  // context menu; the panel's labels and RUN pass a right click on to it.
  results_folder_ = results::ResultsFolder();
  choose_file_ = [this](const QString& caption, bool save) {
    const auto& last_run = session_->last_run();
    const QString suggested = save && last_run
                                  ? QString::fromStdString(results::SuggestedFileName(*last_run))
                                  : QString();
    return AskForResultFile(this, caption, QString::fromStdString(results_folder_), save,
                            suggested);
  };
  ui_->Panel50->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->Panel50, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = CreateResultsMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(ui_->Panel50->mapToGlobal(at));
  });
  ui_->Panel51->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->Panel51, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = CreateDiagnosticMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(ui_->Panel51->mapToGlobal(at));
  });
  FormCreate();

  // The splash is created after the main window, hidden; it centres itself.
  form2_ = std::make_unique<TForm2>();
  screen_ = std::make_unique<QtScreen>(this, form2_.get());
  engine_ = std::make_unique<EngineThread>([this](std::exception_ptr error) {
    // A request that is no command (a worker's late slot update) failed;
    // one cut short because the program is closing did not.
    const Outcome outcome = Attempt([&] { std::rethrow_exception(error); });
    if (outcome.error) engine_screen_->ToWindow([this, e = outcome.error] { ShowError(e); });
  });
  engine_screen_ = std::make_unique<EngineScreen>(*screen_, *engine_);
  session_ = std::make_unique<session::Session>(*engine_screen_, "velistra");
}

// The engine ends at its next stop point; nothing it writes meanwhile
// reaches the window any more.
TForm1::~TForm1() {
  engine_screen_->Detach();
  engine_.reset();
}

bool TForm1::EngineIdle() const {
  return !starting_ && !command_running_ && !refresh_pending_ && !engine_->Busy();
}

void TForm1::FormCreate() {
  // The title bar's minimise and maximise boxes are left out by the window
  // flags above; here the window goes to the middle of the primary screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize outer = frameGeometry().size();
  const WindowPosition pos =
      CentredPosition(screen.width(), screen.height(), outer.width(), outer.height());
  move(pos.left, pos.top);
}

TForm1::Outcome TForm1::Attempt(const std::function<void()>& work) {
  try {
    work();
  } catch (const CommandAbandoned&) {
    return {nullptr, true};
  } catch (...) {
    return {std::current_exception(), false};
  }
  return {};
}

void TForm1::ShowError(std::exception_ptr error) {
  if (error != nullptr) show_error_(QString::fromStdString(platform::ErrorBoxText(error)));
}

void TForm1::Guarded(const std::function<void()>& handler) {
  const Outcome outcome = Attempt(handler);
  if (outcome.abandoned) throw CommandAbandoned{};
  if (outcome.error) engine_screen_->ToWindow([this, e = outcome.error] { ShowError(e); });
}

void TForm1::RunCommand(std::function<void()> command) {
  // A second command would reset what the first is filling.
  if (command_running_ || !started_ || close_requested_) return;
  command_running_ = true;
  engine_->Post([this, command = std::move(command)] {
    // A command cut short because the program is closing ends without an
    // error; what it did not finish is dropped.
    const Outcome outcome = Attempt(command);
    engine_screen_->ToWindow([this, e = outcome.error] { CommandEnded(e); });
  });
}

void TForm1::CommandEnded(std::exception_ptr error) {
  // The error box is up while the command still counts as running, so
  // nothing new starts behind it.
  ShowError(error);
  command_running_ = false;
  if (close_requested_) {
    QGuiApplication::restoreOverrideCursor();
    close();
  }
}

// The first show runs the start-up work on the engine's thread, with the
// splash standing alone; the main window appears once it is over, already
// filled with what the probing and the activation found. It runs once.
void TForm1::setVisible(bool visible) {
  if (visible && !started_) {
    if (starting_) return;
    starting_ = true;
    // The window manager announces the frame while the work runs.
    RequestFrameExtents(*this);
    // The splash stands alone from the start; the start-up work shows it
    // too, which then changes nothing.
    form2_->show();
    emit SplashShown();
    engine_->Start();
    engine_->Post([this] {
      FormShow();
      FormActivate();
      engine_screen_->ToWindow([this] {
        starting_ = false;
        started_ = true;
        QWidget::setVisible(true);
      });
    });
    return;
  }
  QWidget::setVisible(visible);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  SetUnpaintedColour(*this, palette().color(QPalette::Window));
  CentreByFrame();
}

// Centring at creation knows only the client area: before the window is
// mapped no window manager has framed it. Asked early, the manager announces
// the frame it will draw, and the window moves to its centred place before
// it is ever seen, so it does not jump.
void TForm1::CentreByFrame() {
  const std::optional<QMargins> frame = AnnouncedFrameExtents(*this);
  if (!frame) return;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize outer = size().grownBy(*frame);
  const WindowPosition pos =
      CentredPosition(screen.width(), screen.height(), outer.width(), outer.height());
  move(pos.left, pos.top);
}

void TForm1::FormShow() {
  Guarded([this] { session_->ProbeMachine(startup_env_); });
}

// The activation work (the clock, the processor's record) runs once, right
// after the probing and before the window appears, so the window never
// shows "N/A" where a value is coming. Qt raises window activation again
// whenever the user comes back from another program, and a window manager
// may not activate a new window at all, so the work is tied to start-up
// rather than to activation.
void TForm1::FormActivate() {
  Guarded([this] { session_->Identify(startup_env_); });
}

void TForm1::SetDiagnosticEnvironment(diag::DiagnosticEnvironment env) {
  diag_env_ = std::move(env);
  diag_env_.enable_timer2 = [this](bool on) {
    engine_screen_->ToWindow([this, on] {
      if (on)
        Timer2->start();
      else
        Timer2->stop();
    });
  };
}

void TForm1::Button3Click() {
  RunCommand([this, env = diag_env_, threads = DiagnosticThreads()] {
    session::DiagnosticRequest request;
    request.threads = threads;
    session_->RunDiagnostic(request, env);
  });
}

// "Stop it" and the elapsed time are no commands of their own: they act
// at the next stop point of a running diagnostic (or on an idle page).
void TForm1::Button5Click() {
  engine_->Post([this] { Guarded([this] { session_->RequestStop(); }); });
}

void TForm1::Timer2Timer() {
  engine_->Post([this] { Guarded([this] { session_->ElapsedTimeTick(); }); });
}

void TForm1::TabSheet2Show() {
  Timer1->start();
}
void TForm1::TabSheet2Hide() {
  Timer1->stop();
}

// The refresh measures the clock (half a second) on the engine's thread;
// the page fills in when it is over. A tick while a refresh waits or runs,
// or while its error box is open, is let go: the refreshes go on after it.
void TForm1::Timer1Timer() {
  if (refresh_pending_ || !started_) return;
  refresh_pending_ = true;
  engine_->Post([this, read = read_memory_status_] {
    const Outcome outcome =
        Attempt([&] { session_->RefreshMemory(read(), startup_env_.measure_clock); });
    if (outcome.abandoned) return;
    engine_screen_->ToWindow([this, e = outcome.error] {
      ShowError(e);
      refresh_pending_ = false;
    });
  });
}

void TForm1::Button1Click() {
  RunCommand([this, setup = benchmark_setup_, save = SaveEveryResult(), folder = results_folder_] {
    session_->RunBenchmark(setup, std::chrono::system_clock::now());
    SaveRun(save, folder);
  });
}

// ---- results: keep, save, compare ---------------------------------------------------

namespace {

QSettings Settings() {
  return QSettings(QStringLiteral("velistra"), QStringLiteral("velistra"));
}

QString Key(std::string_view key) {
  return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

bool TForm1::SaveEveryResult() const {
  return Settings()
      .value(Key(session::kSaveEveryResultKey), session::kSaveEveryResultDefault)
      .toBool();
}

void TForm1::SetSaveEveryResult(bool on) {
  Settings().setValue(Key(session::kSaveEveryResultKey), on);
}

std::int32_t TForm1::DiagnosticThreads() const {
  bool ok = false;
  const qlonglong stored = Settings().value(Key(session::kDiagnosticThreadsKey)).toLongLong(&ok);
  return session::DiagnosticThreadsSetting(ok ? std::optional<std::int64_t>(stored) : std::nullopt);
}

void TForm1::SetDiagnosticThreads(std::int32_t threads) {
  Settings().setValue(Key(session::kDiagnosticThreadsKey), threads);
}

void TForm1::SaveRun(bool save, const std::string& folder) {
  if (!save) return;
  std::string error;
  try {
    session_->SaveLastRun(folder);
  } catch (const results::SaveError& e) {
    error = e.what();
  }
  engine_screen_->ToWindow([this, error] {
    if (!error.empty())
      SaveFailed(error);
    else
      last_save_error_.clear();
  });
}

void TForm1::SaveFailed(const std::string& message) {
  if (message == last_save_error_) return;
  last_save_error_ = message;
  show_notice_(QStringLiteral("The result could not be saved:\n") +
               QString::fromStdString(message));
}

QMenu* TForm1::CreateResultsMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("ResultsMenu"));
  QAction* save_as =
      menu->addAction(QStringLiteral("Save results as\u2026"), this, &TForm1::SaveResultsAs);
  // Only a complete RUN of this session is there to save.
  save_as->setEnabled(session_->last_run().has_value() && !command_running_);
  menu->addAction(QStringLiteral("Compare with a saved result\u2026"), this,
                  &TForm1::CompareWithSavedResult)
      ->setEnabled(!command_running_);
  menu->addAction(QStringLiteral("Open results folder"), this, &TForm1::OpenResultsFolder);
  menu->addSeparator();
  QAction* every = menu->addAction(QStringLiteral("Save every result"));
  every->setCheckable(true);
  every->setChecked(SaveEveryResult());
  connect(every, &QAction::toggled, this, [this](bool on) { SetSaveEveryResult(on); });
  return menu;
}

QMenu* TForm1::CreateDiagnosticMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("DiagnosticMenu"));
  auto* choice = new QActionGroup(menu);
  const std::int32_t current = DiagnosticThreads();
  const int processors = session::ThreadsFor(session::kAllProcessors);
  const std::pair<QString, std::int32_t> entries[] = {
      {QStringLiteral("Test each row on one processor"), 1},
      {QStringLiteral("Test each row on all %1 processors at once").arg(processors),
       session::kAllProcessors},
  };
  for (const auto& [text, threads] : entries) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(current == threads);
    // A run keeps the threads it started with; the choice is for the next.
    action->setEnabled(!command_running_);
    choice->addAction(action);
    connect(action, &QAction::toggled, this, [this, threads = threads](bool on) {
      if (on) SetDiagnosticThreads(threads);
    });
  }
  return menu;
}

void TForm1::SaveResultsAs() {
  if (!session_->last_run() || command_running_) return;
  const QString path = choose_file_(QStringLiteral("Save results as"), true);
  if (path.isEmpty()) return;
  // Written and synced on the engine's thread; the window goes on drawing.
  engine_->Post([this, path = path.toStdString()] {
    std::string error;
    try {
      session_->SaveLastRunAs(path);
    } catch (const results::SaveError& e) {
      error = e.what();
    }
    if (error.empty()) return;
    engine_screen_->ToWindow([this, error] {
      show_notice_(QStringLiteral("The result could not be saved:\n") +
                   QString::fromStdString(error));
    });
  });
}

std::optional<results::ResultRecord> TForm1::LoadChosen(const QString& path) {
  try {
    return results::LoadRecord(path.toStdString());
  } catch (const results::ResultFileError& e) {
    show_notice_(QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// A saved result against this session's last RUN; before any RUN, two
// saved results, the earlier one (A) asked for first.
void TForm1::CompareWithSavedResult() {
  // The last RUN is the engine's while a command runs.
  if (command_running_) return;
  const std::optional<results::ResultRecord>& last_run = session_->last_run();
  const bool against_run = last_run.has_value();
  const QString a_path = choose_file_(against_run ? QStringLiteral("Compare with a saved result")
                                                  : QStringLiteral("First result (A)"),
                                      false);
  if (a_path.isEmpty()) return;
  const std::optional<results::ResultRecord> a = LoadChosen(a_path);
  if (!a) return;
  results::ResultRecord b_record;
  std::string b_name;
  if (against_run) {
    b_record = *last_run;
    b_name =
        session_->last_run_file().empty() ? "this session's last RUN" : session_->last_run_file();
  } else {
    const QString b_path = choose_file_(QStringLiteral("Second result (B)"), false);
    if (b_path.isEmpty()) return;
    const std::optional<results::ResultRecord> b = LoadChosen(b_path);
    if (!b) return;
    b_record = *b;
    b_name = b_path.toStdString();
  }
  auto* dialog =
      new ComparisonDialog(results::Compare(*a, a_path.toStdString(), b_record, b_name), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

void TForm1::OpenResultsFolder() {
  try {
    results::MakeFolder(results_folder_);
  } catch (const results::SaveError& e) {
    show_notice_(QStringLiteral("The results folder could not be made:\n") +
                 QString::fromUtf8(e.what()));
    return;
  }
  const QString folder = QString::fromStdString(results_folder_);
  if (!open_url_(QUrl::fromLocalFile(folder)))
    show_notice_(
        QStringLiteral("No program on this desktop opens folders.\nThe results folder is ") +
        folder);
}

void TForm1::Button2Click() {
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (command_running_) {
    // The command ends at its next stop point (the kernel that runs
    // finishes first) and the window closes right after it; a RUN cut
    // short is not kept. Meanwhile CLOSE is greyed and the pointer shows
    // the program at work, so the user sees at once that the click was
    // taken.
    if (!close_requested_) {
      close_requested_ = true;
      ui_->Button2->setEnabled(false);
      QGuiApplication::setOverrideCursor(Qt::BusyCursor);
      engine_->Close();
    }
    event->ignore();
    return;
  }
  event->accept();
  quit_();
}

// The address is opened the way a shell opens what the user typed: a bare
// "www.example.org" becomes an http address, a full URL stays as it is.
// A desktop without a web browser opens nothing; the user is told so
// rather than left clicking a link that does nothing.
void TForm1::Label105Click() {
  const QString home = QString::fromUtf8(HomepageAddress);
  if (!open_url_(QUrl::fromUserInput(home)))
    show_notice_(QStringLiteral("No program on this desktop opens web addresses.\n"
                                "The homepage is ") +
                 home);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->Label105 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Label105Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
