// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread the engine works on: the start-up probing, RUN, the
// diagnostic and the Ram Info page's refreshes run here, one request at a
// time, so the window's thread is free to draw and answer the user while
// they work. A request posted while another one runs waits for it, or runs
// inside it at its next stop point (the screen's Pump), as the window's
// messages ran inside a command's pumps: "Stop it", the elapsed seconds,
// the workers' slot updates.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class EngineThread {
 public:
  using Request = std::function<void()>;

  // on_error gets what a request left uncaught (on the engine thread). The
  // thread starts with Start(); requests posted before wait for it.
  explicit EngineThread(std::function<void(std::exception_ptr)> on_error);
  // Closes, lets the running request reach its next stop point, drops what
  // still waits, and joins.
  ~EngineThread();
  // Starts the thread (once; later calls do nothing). The program's
  // environment is final by then: nothing of ours changes it while the
  // engine runs.
  void Start();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // From any thread; never waits for the engine.
  void Post(Request request);
  // On the engine thread only: runs every request that waits now, and those
  // they post meanwhile, then returns.
  void RunPending();
  // A request runs or waits.
  bool Busy() const;
  // The program is closing: requests posted from now on are dropped, and
  // the running one ends at its next stop point.
  void Close();
  bool Closing() const;

 private:
  void Loop();
  // Takes the next waiting request, or nothing when none waits.
  bool Take(Request& request);
  void Run(Request& request);

  std::function<void(std::exception_ptr)> on_error_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> pending_;
  int running_ = 0;  // requests running, one inside another at a stop point
  bool closing_ = false;
  std::thread thread_;
};
