// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The multi-thread group's worker classes, `first` to `aghts`, one per test.
// Each is a thread that starts as it is created and runs its test's kernel
// once; the row table names each multi-thread row's class, and the group
// starts the row's workers through it.

#include <cstddef>
#include <memory>
#include <string_view>

#include "Thread.h"

namespace bench {

// What the workers of one run share (MultiThreadGroup.cpp).
struct MtContext;

// The common body of the worker classes: test `test` of the run, worker
// `index` of that test (0 for its first).
class TMtWorker : public platform::Thread {
 protected:
  TMtWorker(MtContext& context, std::size_t test, int index)
      : context_(context), test_(test), index_(index) {}
  // Runs the test's kernel on the worker's own processor, adds its mark to
  // the test's sum and posts the sum to the window (MultiThreadGroup.cpp).
  void Execute() override;

 private:
  MtContext& context_;
  std::size_t test_;
  int index_;
};

// Creates one worker of class Worker; it runs as soon as it exists.
using WorkerStart = std::unique_ptr<TMtWorker> (*)(MtContext& context, std::size_t test, int index);

template <class Worker>
std::unique_ptr<TMtWorker> StartWorker(MtContext& context, std::size_t test, int index) {
  return std::make_unique<Worker>(context, test, index);
}

// A worker class as the row table records it: its name and how to start one.
struct WorkerClass {
  std::string_view name;  // "first"
  WorkerStart start = nullptr;
};

template <class Worker>
constexpr WorkerClass WorkerClassOf() {
  return {Worker::kName, &StartWorker<Worker>};
}

#define VELISTRA_WORKER(name)                                                                 \
  class name final : public TMtWorker {                                                       \
   public:                                                                                    \
    static constexpr std::string_view kName = #name;                                          \
    name(MtContext& context, std::size_t test, int index) : TMtWorker(context, test, index) { \
      Start();                                                                                \
    }                                                                                         \
    ~name() override { WaitFor(); }                                                           \
  };
VELISTRA_WORKER(first)
VELISTRA_WORKER(doublle)
VELISTRA_WORKER(trinity)
VELISTRA_WORKER(four)
VELISTRA_WORKER(fives)
VELISTRA_WORKER(sixs)
VELISTRA_WORKER(sevens)
VELISTRA_WORKER(aghts)
#undef VELISTRA_WORKER

}  // namespace bench
