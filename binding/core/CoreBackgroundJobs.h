// CoreBackgroundJobs: work that a class package runs beside the main thread
// for the player's core (the shader jobs). The package makes it on first use
// into the core's slot; the frame loop polls it, and the core shuts it down
// with itself, after its domains' scripts are let go of.
//
// Invariant: made, polled and destroyed on the main thread.
#pragma once

namespace velmora {

class CoreBackgroundJobs {
 public:
  virtual ~CoreBackgroundJobs() = default;
  // Finishes the jobs that are done (their completions may run script).
  virtual void poll() = 0;
};

}  // namespace velmora
