/*
 * Carries work to the main loop and back from threads. on_main wraps a function in a one-shot GLib
 * idle source; the worker runs its job on a detached thread and posts the outcome through on_main,
 * so the reply runs on the main loop.
 */
#include "main_loop.hpp"

#include <glib.h>

#include <exception>
#include <iostream>
#include <thread>

namespace ulma {

void on_main(std::function<void()> fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        // An exception must not unwind through GLib's C frames, so it is logged and ends here.
        try {
          (*static_cast<std::function<void()>*>(p))();
        } catch (const std::exception& e) {
          std::cerr << "ULMA: a task of the main loop failed: " << e.what() << std::endl;
        } catch (...) {
          std::cerr << "ULMA: a task of the main loop failed" << std::endl;
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

namespace {

class ThreadWorker final : public Worker {
 public:
  void run(std::function<Outcome()> work, Reply done) override {
    std::thread([work = std::move(work), done = std::move(done)]() mutable {
      // Shared because std::function needs a copyable closure; the pointer also lets the reply
      // move the outcome out of a const capture.
      auto outcome = std::make_shared<Outcome>(Outcome::value(nullptr));
      try {
        *outcome = work();
      } catch (const std::exception& e) {
        *outcome = command_failure("a read", e.what());
      } catch (...) {
        *outcome = command_failure("a read", "an unknown fault");
      }
      on_main([outcome, done = std::move(done)]() { done(std::move(*outcome)); });
    }).detach();
  }
};

}  // namespace

std::unique_ptr<Worker> make_thread_worker() { return std::make_unique<ThreadWorker>(); }

}  // namespace ulma
