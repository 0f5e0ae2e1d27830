// The player profiler's guards and records, and the player writer's mapping
// of each record onto the player's profiling records.
#include "binding/core/PlayerProfiler.h"

#include "binding/core/PlayerAvmCore.h"
#include "player/core/FrameClock.h"
#include "player/core/PlayerDebugger.h"
#include "player/core/PlayerDebugger.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"

namespace velmora {
namespace {

ProfilingSettings settingsOf(const player::Profiler& profiler) {
  return {profiler.profilingDataWanted(), profiler.heapProfilingVelmoraOn(), profiler.profileSwitch()};
}

}  // namespace

void PlayerProfilingDataWriter::write(const ProfileRecord& record) {
  using player::Profiler;
  switch (record.event) {
    case ProfileRecord::kText:
      return m_profiler.textEvent(record.first.c_str());
    case ProfileRecord::kValue:
      return m_profiler.valueEvent(record.time, uint32_t(record.value));
    case ProfileRecord::kSwitch:
      m_profiler.setScriptSections(record.value != 0);
      return m_profiler.sectionEvent(record.time);
    case ProfileRecord::kMethodEntry:
      return m_profiler.namePairEvent(Profiler::kCallPair, record.time, record.first.c_str(),
                                      record.second.c_str());
    case ProfileRecord::kMark:
      return m_profiler.event(Profiler::kScriptMark, record.time);
    case ProfileRecord::kMethodExit:
      return m_profiler.namePairEvent(Profiler::kReturnPair, record.time, record.first.c_str(),
                                      record.second.c_str());
    case ProfileRecord::kData:
      return m_profiler.currentMovieEvent(record.first.c_str());
    case ProfileRecord::kBegin:
      return m_profiler.event(Profiler::kScriptMarkA, record.time);
    case ProfileRecord::kEnd:
      return m_profiler.event(Profiler::kScriptMarkB, record.time);
    case ProfileRecord::kCount:
      return m_profiler.integerEvent(Profiler::kScriptValue, record.time, record.value);
  }
}

PlayerProfiler::PlayerProfiler(PlayerAvmCore& core)
    : m_core(core),
      m_settings(settingsOf(core.parts().profiler)),
      m_playerWriter(core.parts().profiler),
      m_writer(m_playerWriter),
      m_clock(core.parts().clock.timeSource()) {}

PlayerProfiler::PlayerProfiler(PlayerAvmCore& core, const ProfilingSettings& settings,
                               ProfilingDataWriter& writer, player::PlayerClock& clock)
    : m_core(core),
      m_settings(settings),
      m_playerWriter(core.parts().profiler),
      m_writer(writer),
      m_clock(clock) {}

bool PlayerProfiler::initialisingLibrary() const { return m_core.initialisingPlayerLibrary(); }

bool PlayerProfiler::recording(bool duringLibrary) const {
  if (!m_settings.dataWanted) return false;
  if (const Sampler* sampler = m_core.sampler(); sampler && sampler->enabled()) return false;
  return duringLibrary || !initialisingLibrary();
}

void PlayerProfiler::writeTimed(ProfileRecord::Event event, int32_t value) {
  ProfileRecord record;
  record.event = event;
  record.time = m_clock.microseconds();
  record.value = value;
  m_writer.write(record);
}

void PlayerProfiler::textMessage(String* text) {
  ProfileRecord record;
  record.first = toUtf8String(text);
  m_writer.write(record);
}

void PlayerProfiler::valueEvent(int32_t value) {
  if (recording(false)) writeTimed(ProfileRecord::kValue, value);
}

void PlayerProfiler::profilingSwitch(int32_t state) { writeTimed(ProfileRecord::kSwitch, state); }

void PlayerProfiler::writeMethod(ProfileRecord::Event event, MethodInfo* method) {
  ProfileRecord record;
  record.event = event;
  record.time = m_clock.microseconds();
  if (Traits* traits = method->declaringTraits()) {
    const Multiname name(traits->ns(), traits->name());
    record.first = toUtf8String(name.format(&m_core));
  }
  String* name =
      method->methodId() >= 0 ? method->pool()->getMethodNameString(uint32_t(method->methodId())) : nullptr;
  if ((!name || name->length() == 0) && event == ProfileRecord::kMethodEntry) {
    name = m_core.constant(kAnonymousString);
  }
  record.second = toUtf8String(name);
  m_writer.write(record);
}

void PlayerProfiler::methodEntry(MethodInfo* method) {
  if (recording(false)) writeMethod(ProfileRecord::kMethodEntry, method);
}

void PlayerProfiler::markEvent() {
  if (recording(false)) writeTimed(ProfileRecord::kMark);
}

void PlayerProfiler::methodExit(MethodInfo* method) {
  if (recording(false)) writeMethod(ProfileRecord::kMethodExit, method);
}

void PlayerProfiler::dataEvent(const char* data) {
  if (initialisingLibrary()) return;
  ProfileRecord record;
  record.event = ProfileRecord::kData;
  record.first = data ? data : "";
  m_writer.write(record);
}

void PlayerProfiler::beginEvent() {
  if (recording(true)) writeTimed(ProfileRecord::kBegin);
}

void PlayerProfiler::endEvent() {
  if (recording(true)) writeTimed(ProfileRecord::kEnd);
}

void PlayerProfiler::countEvent(int32_t count) {
  if (recording(true)) writeTimed(ProfileRecord::kCount, count);
}

}  // namespace velmora
