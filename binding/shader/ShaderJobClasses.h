// ShaderJobObject, the native half of plumo.display.ShaderJob: a shader run
// over a rectangle of output pixels on the player's shader workers
// (ShaderJobManager.h), its result delivered into a BitmapData, a ByteArray
// or a Vector.<Number> and announced by a ShaderEvent "complete". The job's
// program comes from the shader's compiled form; the class object's
// CompiledShaderSource supplies it, and without one (this system compiles no
// shader) every start is refused with ArgumentError #2004 before anything
// is queued. ShaderJobHost is the core's manager with the root that keeps
// queued jobs alive.
//
// Invariants: a job starts at most once (#2172); while queued it is rooted
// and counted by the host, and only the main thread reads its record's
// result; a cancelled job finishes silently.
#pragma once

#include <cstdint>
#include <memory>

#include "gc/containers/List.h"
#include "gc/roots/GCRoot.h"
#include "binding/core/CoreBackgroundJobs.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/shader/ShaderJobManager.h"
#include "library/player/playerAbc/display/Shaders.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ByteArrayObject;
class BitmapDataObject;
class DoubleVectorObject;
class PlayerAvmCore;

// The compiled form of a Shader object's byte code; null when it has none.
// The shader the answer holds is the caller's reference.
class CompiledShaderSource {
 public:
  virtual CompiledShader* compiledShader(ScriptObject* shader) = 0;

 protected:
  ~CompiledShaderSource() = default;
};

// The player's shader jobs: the manager, made on the first start and shut
// down with the core, and the jobs it holds, rooted.
class ShaderJobHost final : public CoreBackgroundJobs {
 public:
  explicit ShaderJobHost(gc::GC* gc, int32_t workerCount = ShaderJobManager::defaultWorkerCount());
  ~ShaderJobHost() override;
  // The core's shader jobs, made into its slot on first use.
  static ShaderJobHost& of(PlayerAvmCore& core);
  ShaderJobManager& manager() { return m_manager; }
  void poll() override { m_manager.poll(); }
  void keep(ScriptObject* job);
  void drop(ScriptObject* job);

 private:
  struct KeptJobs final : gc::GCRoot {
    explicit KeptJobs(gc::GC* gc) : GCRoot(gc), jobs(gc) {}
    gc::PointerList<ScriptObject*> jobs;  // each counted
  };
  std::unique_ptr<KeptJobs> m_kept;
  ShaderJobManager m_manager;
};

class ShaderJobObject final : public EventDispatcherObject, public ShaderJobClient {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ShaderJob;

  using EventDispatcherObject::EventDispatcherObject;
  ~ShaderJobObject() override;

  // ---- the natives ----
  // #2172 once started; TypeError #2007 for a missing shader or target;
  // #2004 for a bitmap without pixels, another target type, a size of 0 and
  // a shader without compiled form; with waitForCompletion the target is
  // filled before it returns, without an event.
  void start(AotBool waitForCompletion);
  // Only marks the job; it finishes silently.
  void cancel();
  ScriptObject* shader() const { return m_shader; }
  void setShader(ScriptObject* shader);
  Atom target() const { return m_target; }
  void setTarget(Atom target);
  int32_t width() const { return m_width; }
  void setWidth(int32_t value) { m_width = value; }
  int32_t height() const { return m_height; }
  void setHeight(int32_t value) { m_height = value; }
  // Rows done over the height: 0 before start, 1 once finished.
  double progress() const;

  bool started() const { return m_started; }
  void shaderJobFinished(ShaderJobRecord& job, bool dispatch) override;

 private:
  void copyIntoBitmap(const ShaderJobRecord& job);
  void copyIntoByteArray(const ShaderJobRecord& job);
  void copyIntoVector(const ShaderJobRecord& job);
  [[noreturn]] void throwInvalid();

  ScriptObject* m_shader = nullptr;                // counted
  Atom m_target = kNullObjectAtom;                 // counted when an object
  ByteArrayObject* m_byteArrayTarget = nullptr;    // counted
  BitmapDataObject* m_bitmapDataTarget = nullptr;  // counted
  DoubleVectorObject* m_vectorTarget = nullptr;    // counted
  bool m_started = false;
  bool m_cancelled = false;
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint32_t m_rowsDone = 0;
  ShaderJobRecord* m_record = nullptr;  // the manager's, while queued
};

class ShaderJobClass final : public PlayerClassClosure {
 public:
  explicit ShaderJobClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  CompiledShaderSource* compiledShaderSource() const { return m_source; }
  void setCompiledShaderSource(CompiledShaderSource* source) { m_source = source; }

 private:
  CompiledShaderSource* m_source = nullptr;
};

}  // namespace velmora
