// The shader-job natives and their finish on the main thread (see
// ShaderJobClasses.h).
#include "binding/shader/ShaderJobClasses.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/BitmapDataClasses.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

// ---- ShaderJobHost ----

ShaderJobHost::ShaderJobHost(gc::GC* gc, int32_t workerCount)
    : m_kept(std::make_unique<KeptJobs>(gc)), m_manager(workerCount) {}

// The host is made at the first request and stays in the core's slot, so the shader jobs of one
// core share a single manager and one list of kept objects.
ShaderJobHost& ShaderJobHost::of(PlayerAvmCore& core) {
  std::unique_ptr<CoreBackgroundJobs>& slot = core.shaderJobs();
  if (!slot) slot = std::make_unique<ShaderJobHost>(core.gc());
  // Only this class fills the slot.
  return static_cast<ShaderJobHost&>(*slot);
}

ShaderJobHost::~ShaderJobHost() {
  // The workers go before the jobs they might still be computing.
  m_manager.shutdown();
  // Gives back the count that keep() took for each job still listed after the shutdown.
  for (uint32_t i = 0; i < m_kept->jobs.length(); ++i) gc::rcDecrement(m_kept->jobs[i]);
  m_kept->jobs.truncate(0);
}

void ShaderJobHost::keep(ScriptObject* job) {
  // This count holds the object while its record is with the manager, even if the script lets go
  // of its own reference; the record has only a plain pointer to it.
  gc::rcIncrement(job);
  m_kept->jobs.add(job);
}

// Dropping the first of three jobs A, B, C leaves C, B. A job that is not listed is ignored, so no
// count is given back twice.
void ShaderJobHost::drop(ScriptObject* job) {
  gc::PointerList<ScriptObject*>& jobs = m_kept->jobs;
  for (uint32_t i = 0; i < jobs.length(); ++i) {
    if (jobs[i] != job) continue;
    // The last entry takes the dropped one's place: the order does not matter.
    jobs.set(i, jobs[jobs.length() - 1]);
    jobs.truncate(jobs.length() - 1);
    // Comes after the entry is gone, since this may be the last reference to the job.
    gc::rcDecrement(job);
    return;
  }
}

// ---- ShaderJobObject ----

namespace {

bool isDoubleVector(Toplevel* top, Atom value) {
  // Null is an object atom too, so it must be ruled out before the pointer is read.
  if (!atomIsObject(value) || atomIsNull(value)) return false;
  const Traits* vectorTraits = top->builtinClassAt(kDoubleVectorClassId)->instanceVTable()->traits;
  return static_cast<ScriptObject*>(atomPtr(value))->traits()->isSubtypeOf(vectorTraits);
}

}  // namespace

ShaderJobObject::~ShaderJobObject() {
  // During a sweep the objects named here may already be gone, so their counts are left alone.
  // Otherwise each null written below gives one reference back.
  if (gc()->sweeping()) return;
  gc::writeBarrierRC(&m_shader, nullptr);
  gc::writeBarrierRC(&m_byteArrayTarget, nullptr);
  gc::writeBarrierRC(&m_bitmapDataTarget, nullptr);
  gc::writeBarrierRC(&m_vectorTarget, nullptr);
  setTarget(kNullObjectAtom);
}

void ShaderJobObject::setShader(ScriptObject* shader) { gc::writeBarrierRC(&m_shader, shader); }

// The target is an atom and not a plain pointer, so its reference is counted by hand.
void ShaderJobObject::setTarget(Atom target) {
  ScriptObject* object =
      atomIsObject(target) && !atomIsNull(target) ? static_cast<ScriptObject*>(atomPtr(target)) : nullptr;
  ScriptObject* previous = atomIsObject(m_target) && !atomIsNull(m_target)
                               ? static_cast<ScriptObject*>(atomPtr(m_target))
                               : nullptr;
  // Counted up before the old one is counted down: setting the same object again takes its count
  // from 1 to 2 and back, where the other order would pass through 0.
  if (object) gc::rcIncrement(object);
  m_target = target;
  if (previous) gc::rcDecrement(previous);
}

// Rows are read live from the record while there is one, and afterwards from the number saved at
// the finish. 25 rows of 100 read 0.25.
double ShaderJobObject::progress() const {
  // A quotient of two Numbers: a job of no rows reads NaN.
  const uint32_t done = m_record ? m_record->rowsDone() : m_rowsDone;
  return double(done) / double(m_height);
}

void ShaderJobObject::cancel() {
  // Remembered even without a record: a job cancelled before start() is still queued then, but
  // with its record already cancelled.
  m_cancelled = true;
  if (m_record) m_record->cancel();
}

void ShaderJobObject::throwInvalid() {
  toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
}

// The errors raised here come before the first member is written, so a refused start leaves the
// target, the size and m_started as they were, and the call can be made again.
void ShaderJobObject::start(AotBool waitForCompletion) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* core = PlayerAvmCore::of(this->core());
  if (m_started) top->throwErrorOfClass(ErrorClass::kArgumentError, kShaderJobAlreadyRunningFinishedError);
  if (!m_shader) top->throwTypeError(kNullParameterError, core->internLatin1("shader"));
  if (atomIsNull(m_target) || atomIsUndefined(m_target)) {
    top->throwTypeError(kNullParameterError, core->internLatin1("target"));
  }
  auto output = ShaderJobRecord::Output::kFloat;
  // The job's own size serves byte arrays and vectors only. A bitmap of 64 by 32 replaces it with
  // its canvas size, whatever was set before.
  int32_t width = m_width, height = m_height, rowBytes = 0;
  BitmapDataObject* bitmap = nullptr;
  ByteArrayObject* bytes = nullptr;
  DoubleVectorObject* vector = nullptr;
  if (top->isInstanceOfClassId(m_target, p::cls::BitmapData)) {
    bitmap = static_cast<BitmapDataObject*>(atomPtr(m_target));
    render::BitmapDataCore* pixels = bitmap->bitmapCore();
    render::Canvas* canvas = pixels ? pixels->canvas : nullptr;
    // A bitmap without a canvas, or with one that has no row bytes, offers nothing to write into.
    if (!canvas || canvas->getRowBytes() == 0) throwInvalid();
    output = ShaderJobRecord::Output::kPixels8;
    width = canvas->width();
    height = canvas->height();
    rowBytes = canvas->getRowBytes();
  } else if (top->isInstanceOfClassId(m_target, p::cls::ByteArray)) {
    bytes = static_cast<ByteArrayObject*>(atomPtr(m_target));
  } else if (isDoubleVector(top, m_target)) {
    vector = static_cast<DoubleVectorObject*>(atomPtr(m_target));
  } else {
    throwInvalid();
  }
  CompiledShaderSource* source =
      static_cast<ShaderJobClass*>(top->getClassById(kClassId))->compiledShaderSource();
  CompiledShader* compiled = source ? source->compiledShader(m_shader) : nullptr;
  if (!compiled) throwInvalid();
  // A bitmap's size came from its canvas, so only the size set on the job is tested. The compiled
  // shader is released first, because the throw does not come back here.
  if (!bitmap && (width <= 0 || height <= 0)) {
    compiled->release();
    throwInvalid();
  }
  auto job = std::make_unique<ShaderJobRecord>(compiled, output, width, height, rowBytes, this);
  compiled->release();
  if (!job->hasBuffer()) top->throwErrorOfClass(ErrorClass::kError, kSystemOutOfMemory);
  gc::writeBarrierRC(&m_byteArrayTarget, bytes);
  gc::writeBarrierRC(&m_bitmapDataTarget, bitmap);
  gc::writeBarrierRC(&m_vectorTarget, vector);
  // The typed member above holds the target from here on, and the finish chooses its copy by which
  // of the three is set.
  setTarget(kNullObjectAtom);
  m_width = width;
  m_height = height;
  if (m_cancelled) job->cancel();
  ShaderJobHost& host = ShaderJobHost::of(*core);
  // Taken before the move empties the pointer. The manager owns the record, and shaderJobFinished
  // clears this member.
  m_record = job.get();
  // Must come before the record is queued, as the record points back at this object.
  host.keep(this);
  host.manager().enqueue(std::move(job));
  // The finish leaves this set, so an object can be started successfully only once.
  m_started = true;
  if (waitForCompletion) host.manager().finishAllWaiting();
}

void ShaderJobObject::shaderJobFinished(ShaderJobRecord& job, bool dispatch) {
  m_record = nullptr;
  // Saved because progress() can no longer ask the record.
  m_rowsDone = job.rowsDone();
  // The host's reference goes once this call returns.
  struct Release {
    ShaderJobObject* job;
    // As a destructor this covers each early return below. It may give up the last reference, so
    // nothing may touch the object after it.
    ~Release() { ShaderJobHost::of(*PlayerAvmCore::of(job->core())).drop(job); }
  } release{this};
  // Without a buffer there is nothing to copy, and no event is sent either.
  if (!job.hasBuffer()) return;
  if (m_bitmapDataTarget) {
    copyIntoBitmap(job);
  } else if (m_byteArrayTarget) {
    copyIntoByteArray(job);
  } else if (m_vectorTarget) {
    copyIntoVector(job);
  }
  // The results are in the target by now, so the buffer need not stay while script handles the
  // event.
  job.freeBuffer();
  // Without dispatch the target has still been filled; only the event is left out.
  if (!dispatch) return;
  ScriptObject* bitmap = m_bitmapDataTarget;
  ScriptObject* bytes = m_byteArrayTarget;
  ScriptObject* vector = m_vectorTarget;
  // A canvas that went before the finish gets nothing and no event.
  if (bitmap && !m_bitmapDataTarget->bitmapCore()) return;
  dispatchShaderEvent(core()->internLatin1("complete"), false, false, bitmap, bytes, vector);
}

void ShaderJobObject::copyIntoBitmap(const ShaderJobRecord& job) {
  render::BitmapDataCore* pixels = m_bitmapDataTarget->bitmapCore();
  render::Canvas* canvas = pixels ? pixels->canvas : nullptr;
  if (!canvas || canvas->height() <= 0 || !canvas->getBits()) return;
  // The two x bounds come first, then the two y bounds.
  const player::SRECT whole{0, canvas->width(), 0, canvas->height()};
  canvas->lockRect(whole);
  // The canvas is looked up again at the finish, so the smaller height and row size of the two
  // sides bound the copy.
  const int32_t rows = std::min(job.height(), canvas->height());
  const auto rowBytes = size_t(std::min(job.rowStride(), canvas->getRowBytes()));
  for (int32_t y = 0; y < rows; ++y) {
    // The job's rows run from the top. In a bottom-up canvas of 10 rows, row 0 goes to memory row
    // 9 and row 9 to memory row 0.
    const int32_t canvasRow = canvas->isBottomUp() ? canvas->height() - 1 - y : y;
    std::memcpy(canvas->getBits() + int64_t{canvasRow} * canvas->getRowBytes(),
                job.buffer() + int64_t{y} * job.rowStride(), rowBytes);
  }
  canvas->unlockBits();
  pixels->markRectChanged(whole);
}

void ShaderJobObject::copyIntoByteArray(const ShaderJobRecord& job) {
  ByteArrayFile& file = m_byteArrayTarget->file();
  // Counted in floats: a width of 3 with 4 channels makes 12 floats, or 48 bytes, per row.
  const int32_t rowFloats = job.width() * job.channels();
  file.setLength(uint32_t(job.height()) * uint32_t(rowFloats) * 4);
  const bool platformLittle = std::endian::native == std::endian::little;
  // An endian of 1 means little-endian here. If it matches the machine, whole rows are copied;
  // otherwise each float is swapped, so that 1.0 goes from 00 00 80 3F to 3F 80 00 00.
  const bool sameOrder = (file.endian == 1) == platformLittle;
  // Rounded down to whole floats. Rows in the buffer may lie further apart than their floats need,
  // while the output is packed without gaps.
  const int32_t stride = job.rowStride() & ~3;
  uint8_t* out = file.data();
  for (int32_t y = 0; y < job.height(); ++y) {
    const uint8_t* row = job.buffer() + int64_t{y} * stride;
    uint8_t* to = out + int64_t{y} * rowFloats * 4;
    if (sameOrder) {
      std::memcpy(to, row, size_t(rowFloats) * 4);
      continue;
    }
    for (int32_t i = 0; i < rowFloats; ++i) {
      uint32_t bits;
      std::memcpy(&bits, row + i * 4, 4);
      bits = __builtin_bswap32(bits);
      std::memcpy(to + i * 4, &bits, 4);
    }
  }
}

void ShaderJobObject::copyIntoVector(const ShaderJobRecord& job) {
  const int32_t rowFloats = job.width() * job.channels();
  m_vectorTarget->setLength(uint32_t(job.height()) * uint32_t(rowFloats));
  const int32_t stride = job.rowStride() & ~3;
  for (int32_t y = 0; y < job.height(); ++y) {
    const uint8_t* row = job.buffer() + int64_t{y} * stride;
    for (int32_t i = 0; i < rowFloats; ++i) {
      float value;
      // Copied bytewise, so the read does not depend on how the row is aligned.
      std::memcpy(&value, row + i * 4, 4);
      // Rows follow each other without gaps: with 12 floats per row, float 5 of row 2 lands at
      // index 29. The vector takes Numbers, so no byte order is involved, and widening a float to
      // double loses nothing.
      m_vectorTarget->setUintProperty(uint32_t(y * rowFloats + i), core()->doubleToAtom(double(value)));
    }
  }
}

// ---- ShaderJobClass ----

ScriptObject* ShaderJobClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ShaderJobObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
