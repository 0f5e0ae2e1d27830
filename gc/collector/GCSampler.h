// What the collector tells a sampling profiler: every allocation (after a
// due sample is taken) and every object it frees, whether freed explicitly,
// by the zero-count table or by a sweep, and the phases it runs (a marking
// step, a sweep step, a reap), which the profiler shows as pseudo-frames.
// The virtual machine's sampler implements it and installs itself with
// GC::setSampler; without one the collector's paths test a single pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gc {

enum class GCPhase : uint8_t { kMark, kSweep, kReap };
inline constexpr int kGCPhaseCount = 3;

class GCSampler {
 public:
  virtual ~GCSampler() = default;
  // A moment to take a due sample: before every allocation and between the
  // scans of a marking step.
  virtual void takeDueSample() = 0;
  // The item just allocated, with the size asked for.
  virtual void allocated(const void* item, size_t size) = 0;
  // The item about to be reclaimed, with its block size.
  virtual void freed(const void* item, size_t size) = 0;
  // A phase begins and ends. Phases nest strictly, and none inside itself.
  // Neither call takes a sample: they come from inside the collector, where
  // no script may run.
  virtual void enterPhase(GCPhase phase) = 0;
  virtual void leavePhase(GCPhase phase) = 0;
};

// The sampler's view of one phase for the life of this record (also when
// an abort unwinds through it); a null sampler costs a test.
class GCSamplerPhase {
 public:
  GCSamplerPhase(GCSampler* sampler, GCPhase phase) : m_sampler(sampler), m_phase(phase) {
    if (m_sampler) [[unlikely]]
      m_sampler->enterPhase(phase);
  }
  ~GCSamplerPhase() {
    if (m_sampler) [[unlikely]]
      m_sampler->leavePhase(m_phase);
  }
  GCSamplerPhase(const GCSamplerPhase&) = delete;
  GCSamplerPhase& operator=(const GCSamplerPhase&) = delete;

 private:
  GCSampler* m_sampler;
  GCPhase m_phase;
};

}  // namespace gc
