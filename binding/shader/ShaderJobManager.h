// ShaderJobManager: the player's background shader jobs. Started jobs wait in
// one queue; up to 16 worker threads (platform/threads) each compute a band
// of rows of every queued job with the software shader interpreter
// (render/shaders) into the job's own output buffer; the main thread's poll
// finishes the jobs at the head of the queue, in queue order, once every
// worker has done its band, and hands each to its client, which copies the
// result into its target and dispatches the event.
//
// Invariants: workers never touch script objects or the collector: they read
// a job's program, sizes and cancel byte, write only the buffer rows of their
// own band, the rows-done counter and (under the manager lock) their bit of
// the finished mask. A job leaves the queue only on the main thread, when its
// mask is complete or at shutdown after every worker has been joined, so no
// worker ever holds a job that is gone.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/threads/PlatformCriticalSection.h"
#include "platform/threads/PlatformThread.h"
#include "render/shaders/SSMIR.h"

namespace velmora {

// A block of non-collected memory whose address is a multiple of the
// alignment (a power of two); the raw block's address sits in the word below
// it. Null when the memory is not there. freeAligned accepts null.
void* allocAligned(size_t alignment, size_t size);
void freeAligned(void* block);

// A shader's program and its 16 input descriptors, shared by the jobs that
// run it; the count is atomic since workers' jobs hold it.
class CompiledShader {
 public:
  CompiledShader(std::vector<shaders::ShaderInstruction> program,
                 const std::array<shaders::ShaderInputDescriptor, shaders::SSMIR::kInputs>& inputs);
  void addRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  // Destroys the shader at the last reference.
  void release();

  std::span<const shaders::ShaderInstruction> program() const { return m_program; }
  const std::array<shaders::ShaderInputDescriptor, shaders::SSMIR::kInputs>& inputs() const {
    return m_inputs;
  }
  // The header's second operand: the channels of a float output.
  int32_t outputChannels() const { return m_program.empty() ? 0 : m_program[0].r; }

 protected:
  virtual ~CompiledShader() = default;

 private:
  std::atomic<int32_t> m_refs{1};
  std::vector<shaders::ShaderInstruction> m_program;
  std::array<shaders::ShaderInputDescriptor, shaders::SSMIR::kInputs> m_inputs;
};

class ShaderJobRecord;

// Told on the main thread, under the manager's lock, that its job is done:
// the result is in the job's buffer unless the job was cancelled. dispatch
// is false for the jobs that a waiting start finishes.
class ShaderJobClient {
 public:
  virtual void shaderJobFinished(ShaderJobRecord& job, bool dispatch) = 0;

 protected:
  ~ShaderJobClient() = default;
};

// One started job as the workers see it.
class ShaderJobRecord {
 public:
  enum class Output : uint8_t { kPixels8, kFloat };

  // Takes a reference on the shader. The row stride is the canvas's for
  // 8-bit pixels; for float outputs width x channels x 4 rounded up to 16.
  // hasBuffer() is false when the output buffer could not be made.
  ShaderJobRecord(CompiledShader* shader, Output output, int32_t width, int32_t height, int32_t pixelRowBytes,
                  ShaderJobClient* client);
  ~ShaderJobRecord();
  ShaderJobRecord(const ShaderJobRecord&) = delete;
  ShaderJobRecord& operator=(const ShaderJobRecord&) = delete;

  bool hasBuffer() const { return m_buffer != nullptr; }
  const uint8_t* buffer() const { return m_buffer; }
  void freeBuffer();
  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int32_t rowStride() const { return m_rowStride; }
  int32_t channels() const { return m_channels; }
  Output output() const { return m_output; }
  CompiledShader* shader() const { return m_shader; }
  ShaderJobClient* client() const { return m_client; }
  uint32_t rowsDone() const { return m_rowsDone.load(std::memory_order_relaxed); }
  void cancel() { m_cancelled.store(1, std::memory_order_relaxed); }
  bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed) != 0; }

 private:
  friend class ShaderJobManager;

  CompiledShader* m_shader;
  const Output m_output;
  const int32_t m_width, m_height;
  const int32_t m_channels;
  int32_t m_rowStride;
  uint8_t* m_buffer = nullptr;
  ShaderJobClient* const m_client;
  std::atomic<uint8_t> m_cancelled{0};
  std::atomic<uint32_t> m_rowsDone{0};
  uint32_t m_finishedWorkers = 0;  // bit i: worker i computed its band (manager lock)
};

class ShaderJobManager {
 public:
  static constexpr int32_t kMaxWorkers = 16;
  static constexpr uint32_t kWorkerThreadKind = 97;

  // min(processors, 16) workers.
  static int32_t defaultWorkerCount();
  // Workers start on the first job; 1 to 16 of them.
  explicit ShaderJobManager(int32_t workerCount = defaultWorkerCount());
  // Shuts down.
  ~ShaderJobManager();
  ShaderJobManager(const ShaderJobManager&) = delete;
  ShaderJobManager& operator=(const ShaderJobManager&) = delete;

  // Appends the job (which must have its buffer) and wakes the workers.
  void enqueue(std::unique_ptr<ShaderJobRecord> job);
  // Waits for every worker to go idle, then finishes every queued job
  // without dispatch: what a start that waits for completion does.
  void finishAllWaiting();
  // Main thread, once a frame: finishes the completed jobs at the head with
  // dispatch; wakes the workers for the rest.
  void poll();
  // Stops and joins the workers, then destroys the queued jobs unfinished.
  void shutdown();

  int32_t workerCount() const { return m_workerCount; }
  size_t queuedJobs();

 private:
  struct Worker {
    ShaderJobManager* manager = nullptr;
    int32_t index = 0;
    std::atomic<bool> stop{false};
    bool busy = false;  // manager lock
    platform::PlatformThread thread;
    platform::PlatformEvent start;
    platform::PlatformEvent done;
  };

  static void workerEntry(void* argument);
  void workerLoop(Worker& worker);
  // The first queued job that lacks the worker's bit, or null (then the
  // worker has gone idle and said so).
  ShaderJobRecord* takeJob(Worker& worker);
  void computeBand(ShaderJobRecord& job, int32_t index);
  void wakeWorkers();
  void finishHead(bool dispatch);

  platform::PlatformCriticalSection m_lock;  // recursive
  std::deque<std::unique_ptr<ShaderJobRecord>> m_queue;
  const int32_t m_workerCount;
  const uint32_t m_allWorkers;
  std::array<Worker, kMaxWorkers> m_workers;
  bool m_shutDown = false;
};

}  // namespace velmora
