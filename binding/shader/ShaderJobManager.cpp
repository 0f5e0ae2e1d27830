// The background shader jobs (see ShaderJobManager.h).
#include "binding/shader/ShaderJobManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gc/alloc/SystemMemory.h"
#include "render/shaders/ShaderInterpreters.h"

namespace velmora {

// ---- aligned blocks ----

void* allocAligned(size_t alignment, size_t size) {
  // The extra bytes cover the worst case: one pointer for the stored raw address, plus up to
  // alignment - 1 bytes lost to rounding up.
  auto* raw = static_cast<uint8_t*>(gc::systemNew(size + alignment + sizeof(void*), gc::kSystemMayFail));
  if (!raw) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  // With alignment 16 and 8-byte pointers, a raw block at 1001 gives first = 1009 and aligned =
  // 1024. The word at 1016 still lies inside the raw block, because rounding starts past one
  // pointer's width.
  auto* aligned = reinterpret_cast<uint8_t*>((first + alignment - 1) & ~(uintptr_t(alignment) - 1));
  std::memcpy(aligned - sizeof(void*), &raw, sizeof(void*));
  return aligned;
}

void freeAligned(void* block) {
  if (!block) return;
  void* raw = nullptr;
  // Reads the word that allocAligned stored below the block, so only pointers it returned may come
  // here.
  std::memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
  gc::systemDelete(raw);
}

// ---- CompiledShader ----

CompiledShader::CompiledShader(
    std::vector<shaders::ShaderInstruction> program,
    const std::array<shaders::ShaderInputDescriptor, shaders::SSMIR::kInputs>& inputs)
    : m_program(std::move(program)), m_inputs(inputs) {}

void CompiledShader::release() {
  // Acquire-release ordering lets the thread that drops the last reference see what the other
  // holders did before it deletes the object.
  if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// ---- ShaderJobRecord ----

namespace {

constexpr int32_t kPixelBytes = 4;
constexpr size_t kBufferAlignment = 16;
constexpr size_t kBufferSlack = 64;

}  // namespace

ShaderJobRecord::ShaderJobRecord(CompiledShader* shader, Output output, int32_t width, int32_t height,
                                 int32_t pixelRowBytes, ShaderJobClient* client)
    : m_shader(shader),
      m_output(output),
      m_width(width),
      m_height(height),
      m_channels(output == Output::kPixels8 ? 4 : shader->outputChannels()),
      m_rowStride(pixelRowBytes),
      m_client(client) {
  m_shader->addRef();
  if (output == Output::kFloat) {
    const int64_t bytes = int64_t{width} * m_channels * 4;
    // Rounds up to a multiple of 16: 3 pixels of 2 channels take 24 bytes, so the stride is 32.
    // Readers must step rows by rowStride(), not by width times pixel size.
    m_rowStride = static_cast<int32_t>((bytes + 15) & ~int64_t{15});
  }
  const int64_t size = int64_t{height} * m_rowStride + int64_t{kBufferSlack};
  // An empty size, or a float output whose program is empty (0 channels, so stride 0), leaves
  // m_buffer null, and enqueue then drops the record.
  if (width > 0 && height > 0 && m_rowStride > 0 && size < INT32_MAX) {
    m_buffer = static_cast<uint8_t*>(allocAligned(kBufferAlignment, size_t(size)));
    if (m_buffer) std::memset(m_buffer, 0, size_t(size));
  }
}

ShaderJobRecord::~ShaderJobRecord() {
  freeBuffer();
  m_shader->release();
}

void ShaderJobRecord::freeBuffer() {
  freeAligned(m_buffer);
  // Clearing the pointer makes a second call harmless: finishHead frees a cancelled job's buffer
  // and the destructor comes here again.
  m_buffer = nullptr;
}

// ---- ShaderJobManager ----

int32_t ShaderJobManager::defaultWorkerCount() {
  return std::min(platform::getProcessorCount(), kMaxWorkers);
}

// m_allWorkers is the finished mask of a complete job: 4 workers give 0b1111. It is computed from
// m_workerCount, so that member must stay declared before it.
ShaderJobManager::ShaderJobManager(int32_t workerCount)
    : m_workerCount(std::clamp(workerCount, 1, kMaxWorkers)), m_allWorkers((1u << m_workerCount) - 1) {
  // All 16 slots are set up, even beyond m_workerCount, because shutdown and the destructor walk
  // the whole array.
  for (int32_t i = 0; i < kMaxWorkers; ++i) {
    Worker& worker = m_workers[size_t(i)];
    worker.manager = this;
    worker.index = i;
    platform::initPlatformThread(&worker.thread, kWorkerThreadKind);
    platform::initPlatformEvent(&worker.start, &worker.thread);
    platform::initPlatformEvent(&worker.done, &worker.thread);
  }
}

ShaderJobManager::~ShaderJobManager() {
  // Joins the threads first, since a worker may still be waiting on the events destroyed below.
  shutdown();
  for (Worker& worker : m_workers) {
    platform::destroyPlatformEvent(&worker.start);
    platform::destroyPlatformEvent(&worker.done);
  }
}

size_t ShaderJobManager::queuedJobs() {
  platform::CriticalSectionScope lock(m_lock);
  return m_queue.size();
}

void ShaderJobManager::enqueue(std::unique_ptr<ShaderJobRecord> job) {
  platform::CriticalSectionScope lock(m_lock);
  // A refused job is destroyed here without its client being told, so the caller has to check
  // hasBuffer() beforehand.
  if (m_shutDown || !job || !job->hasBuffer()) return;
  m_queue.push_back(std::move(job));
  wakeWorkers();
}

void ShaderJobManager::wakeWorkers() {
  // enqueue and poll call this with the lock already held, which works only because the lock is
  // recursive.
  platform::CriticalSectionScope lock(m_lock);
  if (m_queue.empty() || m_shutDown) return;
  for (int32_t i = 0; i < m_workerCount; ++i) {
    Worker& worker = m_workers[size_t(i)];
    const bool running = platform::isPlatformThreadRunning(&worker.thread);
    // A busy worker whose thread ended without going idle (its body was
    // refused) is started again.
    if (worker.busy && running) continue;
    if (!running) {
      worker.stop.store(false);
      if (platform::startPlatformThread(&worker.thread, &ShaderJobManager::workerEntry, &worker, 0) != 0)
        continue;
    }
    // done is reset before start is signalled. The worker needs the lock to go idle, so its later
    // busy = false cannot be overwritten by the assignment below.
    platform::resetPlatformEvent(&worker.done);
    platform::signalPlatformEvent(&worker.start);
    worker.busy = true;
  }
}

void ShaderJobManager::workerEntry(void* argument) {
  auto* worker = static_cast<Worker*>(argument);
  worker->manager->workerLoop(*worker);
}

void ShaderJobManager::workerLoop(Worker& worker) {
  while (!platform::isPlatformThreadStopRequested(&worker.thread)) {
    platform::waitPlatformEvent(&worker.start, platform::kWaitForever);
    if (worker.stop.load()) {
      platform::signalPlatformEvent(&worker.done);
      return;
    }
    while (ShaderJobRecord* job = takeJob(worker)) {
      computeBand(*job, worker.index);
      // The band is computed without the lock, so workers run in parallel. Setting the bit under
      // it publishes the band's pixels to the main thread, which reads the mask under the same
      // lock.
      platform::CriticalSectionScope lock(m_lock);
      job->m_finishedWorkers |= 1u << worker.index;
    }
  }
}

ShaderJobRecord* ShaderJobManager::takeJob(Worker& worker) {
  platform::CriticalSectionScope lock(m_lock);
  const uint32_t bit = 1u << worker.index;
  // Oldest job first. Workers advance independently, so one may already be on the second job while
  // another still computes the first.
  for (const auto& job : m_queue) {
    if (!(job->m_finishedWorkers & bit)) return job.get();
  }
  // Idle: said under the lock, so a wake that follows resets the event
  // after this signal, never before it.
  worker.busy = false;
  platform::signalPlatformEvent(&worker.done);
  return nullptr;
}

void ShaderJobManager::computeBand(ShaderJobRecord& job, int32_t index) {
  const int64_t height = job.m_height;
  // Adjacent bands share their boundary, so no row is lost or done twice: 10 rows over 4 workers
  // give 0-2, 2-5, 5-7 and 7-10, ends excluded. With 3 rows worker 0 gets none, yet its bit is
  // still set.
  const auto first = static_cast<int32_t>(height * index / m_workerCount);
  const auto end = static_cast<int32_t>(height * (index + 1) / m_workerCount);
  const int32_t rows = end - first;
  if (rows <= 0) return;
  const bool pixels = job.m_output == ShaderJobRecord::Output::kPixels8;
  const int32_t pixelBytes = pixels ? kPixelBytes : job.m_channels * 4;
  // Columns are split into groups of four and a remainder: width 7 gives wide 4 and narrow 3.
  const int32_t wide = job.m_width & ~3;
  const int32_t narrow = job.m_width & 3;
  // One pass over the band's columns [column, column + width) with `lanes` lanes.
  auto pass = [&](int32_t column, int32_t width, int32_t lanes, std::atomic<uint32_t>* progress) {
    shaders::SSMIR* interpreter =
        shaders::createShaderInterpreters(job.m_shader->program(), job.m_shader->inputs(), false);
    shaders::ShaderInputDescriptor& out = interpreter->descriptor(0);
    out.width = static_cast<int16_t>(width);
    out.height = static_cast<int16_t>(rows);
    out.kind = pixels ? shaders::kShaderPixels8 : shaders::kShaderPixelsFloat;
    out.channels = static_cast<int8_t>(job.m_channels);
    out.stride = job.m_rowStride;
    out.pixels = job.m_buffer + int64_t{first} * job.m_rowStride + int64_t{column} * pixelBytes;
    shaders::ShaderCoordinateRecord& record = interpreter->record(0);
    record.a = 1, record.b = 0, record.c = 0, record.d = 1;
    record.originX = record.originY = -0.5f;
    for (int lane = 0; lane < 4; ++lane) {
      // Lanes sample pixel centres: a pass starting at column 4 gets x = 4.5, 5.5, 6.5 and 7.5.
      record.x[lane] = record.rowX[lane] = float(column) + 0.5f + float(lane);
      record.y[lane] = record.rowY[lane] = float(first) + 0.5f;
    }
    record.flags &= ~uint32_t{shaders::kRecordDirect};
    interpreter->setProgressCounter(progress);
    interpreter->setCancelFlag(&job.m_cancelled);
    interpreter->run(width, rows, lanes);
    shaders::destroyShaderInterpreters(interpreter);
  };
  // Only this pass gets the counter, so rows split over two passes count once. A job at most 3
  // wide shows no rows done until finishHead.
  if (job.m_width > 3) pass(0, wide, 4, &job.m_rowsDone);
  if (narrow != 0) pass(wide, narrow, narrow, nullptr);
}

void ShaderJobManager::finishAllWaiting() {
  {
    platform::CriticalSectionScope lock(m_lock);
    if (m_queue.empty()) return;
  }
  constexpr int32_t kWaitStepMilliseconds = 20;
  for (int32_t i = 0; i < m_workerCount; ++i) {
    Worker& worker = m_workers[size_t(i)];
    for (;;) {
      {
        platform::CriticalSectionScope lock(m_lock);
        // An idle worker has said so already: its done event may have been
        // taken by an earlier wait.
        if (!worker.busy) break;
      }
      // The lock is not held while waiting, because the worker needs it to go idle.
      if (!platform::waitPlatformEvent(&worker.done, kWaitStepMilliseconds)) continue;
      // A worker whose thread is gone (its body refused by a heap in its
      // abort state, or never started) is waited for no more.
      if (!platform::isPlatformThreadRunning(&worker.thread)) break;
    }
  }
  platform::CriticalSectionScope lock(m_lock);
  // The bands of workers that did not run are computed here, so a waiting
  // start always delivers.
  for (const auto& job : m_queue) {
    for (int32_t i = 0; i < m_workerCount; ++i) {
      const uint32_t bit = 1u << i;
      if (job->m_finishedWorkers & bit) continue;
      computeBand(*job, i);
      job->m_finishedWorkers |= bit;
    }
  }
  while (!m_queue.empty()) finishHead(false);
}

void ShaderJobManager::poll() {
  platform::CriticalSectionScope lock(m_lock);
  while (!m_queue.empty()) {
    for (int32_t i = 0; i < m_workerCount; ++i) platform::resetPlatformEvent(&m_workers[size_t(i)].done);
    // Only the head is tested, so a completed job behind an unfinished one waits its turn.
    if (m_queue.front()->m_finishedWorkers == m_allWorkers) {
      finishHead(true);
      continue;
    }
    wakeWorkers();
    return;
  }
}

void ShaderJobManager::finishHead(bool dispatch) {
  // The job leaves the queue before its client is called, and is destroyed on return, so the
  // client must not keep the reference.
  std::unique_ptr<ShaderJobRecord> job = std::move(m_queue.front());
  m_queue.pop_front();
  // Also makes cancelled jobs, whose rows may not all have run, read as finished.
  job->m_rowsDone.store(static_cast<uint32_t>(job->m_height), std::memory_order_relaxed);
  if (job->cancelled()) job->freeBuffer();
  if (job->m_client) job->m_client->shaderJobFinished(*job, dispatch && !job->cancelled());
}

void ShaderJobManager::shutdown() {
  std::deque<std::unique_ptr<ShaderJobRecord>> detached;
  {
    platform::CriticalSectionScope lock(m_lock);
    m_shutDown = true;
    // Workers now find no further job, but one may still be computing a detached record, so the
    // records must outlive the joins below.
    detached.swap(m_queue);
  }
  for (Worker& worker : m_workers) {
    if (!platform::isPlatformThreadRunning(&worker.thread)) {
      platform::destroyPlatformThread(&worker.thread);
      continue;
    }
    // stop is set before the signal, so a worker woken by it sees the flag and returns instead of
    // waiting again.
    worker.stop.store(true);
    platform::signalPlatformEvent(&worker.start);
    platform::destroyPlatformThread(&worker.thread);
  }
  detached.clear();
}

}  // namespace velmora
