// Handing work between the main loop and threads of our own.
#pragma once

#include <functional>
#include <memory>

#include "../commands.hpp"

namespace ulma {

// Runs `fn` on the main loop, later.
void on_main(std::function<void()> fn);

// A worker that runs each job on a thread of its own and settles it on the main loop. A job that
// throws settles as `io` with the exception's text: nothing unwinds past the thread.
std::unique_ptr<Worker> make_thread_worker();

}  // namespace ulma
