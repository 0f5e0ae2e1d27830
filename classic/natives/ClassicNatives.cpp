// The classic native registry (see the header): the id table, the
// function objects `ASnative` makes, the globals "ASnative" and
// "ASconstructor", the record each handler runs with and the shared
// release callbacks and conversions.
#include "classic/natives/ClassicNatives.h"

#include <cmath>
#include <span>

#include "classic/intervals/ClassicIntervals.h"
#include "classic/natives/BitmapDataNatives.h"
#include "classic/natives/ClassicDrawingNatives.h"
#include "classic/natives/ClassicFilterNatives.h"
#include "classic/natives/ClassicLoadHost.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/natives/ColorObjectNatives.h"
#include "classic/natives/ColorTransformNatives.h"
#include "classic/natives/TextSnapshotNatives.h"
#include "classic/natives/TransformNatives.h"
#include "classic/natives/VideoNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/natives/SoundNatives.h"
#include "classic/natives/StreamTimelineAudio.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "player/core/PlayerUtilities.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "render/filters/SurfaceFilter.h"
#include "vm/core/values/AtomConversions.h"

namespace classic {

namespace {

// The attributes of the "constructor" and "prototype" links.
constexpr uint32_t kLinkAttributes = 3;

const ScriptAtom kUndefinedAtom{};

ScriptAtom plainObjectAtom(ClassicPlayerServices& services, ScriptObject* object) {
  ScriptAtom atom;
  ScriptAtom::initObject(atom, object, services);
  return atom;
}

// Moves an owned atom into another owned slot.
void moveAtom(ScriptAtom& to, ScriptAtom& from) {
  ScriptAtom::setUndefined(to);
  to.m_data = from.m_data;
  from.m_data = kAtomUndefined;
}

// Runs a handler for the call routine's record: the record's values are
// rooted on this stack frame for the handler's whole run (the collector
// scans the stack), and the handler's result and receiver go back to the
// routine.
void runClassicNative(ClassicNativeHandler handler, void* record, int32_t methodIndex) {
  auto* info = static_cast<NativeCallInfo*>(record);
  ClassicNatives* natives = info->player ? info->player->natives() : nullptr;
  if (!natives) return;
  ClassicNativeCall call;
  call.player = natives;
  call.timeline = info->timeline;
  call.argc = info->args ? info->argc : 0;
  call.argv = info->args;
  call.isConstructing = info->construct;
  ScriptAtom::assign(call.thisValue, info->thisValue);
  call.methodIndex = methodIndex;
  handler(&call);
  moveAtom(info->result, call.result);
  moveAtom(info->thisValue, call.thisValue);
}

template <ClassicNativeHandler H>
void runHandler(ScriptObject* function, void* record) {
  runClassicNative(H, record, function->nativeIndex());
}

template <ClassicNativeHandler H>
void runAccessor(ScriptObject* function, void* record) {
  runClassicNative(H, record, int32_t(reinterpret_cast<uintptr_t>(function->nativeData())));
}

template <ClassicNativeHandler H>
constexpr ClassicNativeEntry entry(uint32_t classId) {
  return {classId, H, &runHandler<H>};
}

constexpr ClassicNativeEntry later(uint32_t classId) { return entry<unservedNative>(classId); }

}  // namespace

const ScriptAtom& ClassicNativeCall::arg(int32_t i) const {
  return i >= 0 && i < argc ? argv[i] : kUndefinedAtom;
}

// The search order of ASnative. Ids that later parts of the player serve
// run the do-nothing handler until then.
const std::array<ClassicNativeEntry, kClassicNativeCount> classicNativeTable = {{
    entry<classicObjectNatives>(101),
    entry<buttonNatives>(105),
    entry<videoNatives>(667),
    entry<textFieldNatives>(104),
    entry<styleSheetNatives>(113),
    entry<textFormatNatives>(110),
    entry<numberNatives>(106),
    entry<booleanNatives>(107),
    entry<intervalNatives>(250),
    entry<classicStringNative>(251),
    entry<classicArrayNative>(252),
    entry<classicXMLNative>(253),
    entry<windowViewNative>(1999),
    entry<netConnectionNative>(2100),
    entry<netStreamNative>(2101),
    entry<netGroupNatives>(2108),
    entry<sharedObjectNative>(2106),
    later(2107),
    entry<textRendererNatives>(2150),
    entry<textRendererNatives>(2151),
    entry<localConnectionNatives>(2200),
    entry<fileReferenceNatives>(2204),
    entry<fileReferenceListNatives>(2205),
    entry<classicImeNative>(13),
    later(12),
    entry<classicStageNative>(666),
    entry<classicDrawingNative>(901),
    entry<bitmapDataNatives>(1100),
    entry<dropShadowFilterNatives>(1101),
    entry<blurFilterNatives>(1102),
    entry<glowFilterNatives>(1103),
    entry<colorTransformNatives>(1105),
    entry<transformNatives>(1106),
    entry<bevelFilterNatives>(1107),
    entry<gradientFilterNatives>(1108),
    entry<convolutionFilterNatives>(1109),
    entry<colorMatrixFilterNatives>(1110),
    entry<displacementMapFilterNatives>(1111),
    entry<filterCloneNative>(1112),
    entry<crossDomainCacheNative>(2401),
    entry<hostPageAbsentNative>(2198),
    entry<textConversionNatives>(100),
    entry<redrawRegionNative>(1021),
    entry<classicClipboardNative>(1066),
    entry<textSnapshotNatives>(1067),
    entry<dateNative>(kDateNativeClass),
    entry<mathNatives>(200),
    entry<stringCaseNative>(102),
    entry<isConstructorCall>(2),
    entry<conversionNatives>(3),
    entry<propertyFlagsNative>(1),
    entry<installNativesNative>(4),
    later(9),
    entry<colorObjectNatives>(700),
    entry<keyNatives>(800),
    entry<movieClipNatives>(900),
    entry<mouseVisibilityNative>(5),
    later(11),
    entry<classicSoundNatives>(500),
    entry<classicXmlTokenizeNative>(300),
    entry<classicSendAndLoadNative>(301),
    entry<xmlSocketNatives>(400),
    entry<selectionNatives>(600),
    entry<movieClipLoaderNatives>(112),
    entry<classicExternalInterfaceNative>(14),
    entry<classicUrlResolveNative>(15),
}};

const ClassicNativeEntry* findClassicNative(uint32_t classId) {
  const ClassicNativeEntry* found = nullptr;
  for (const ClassicNativeEntry& e : classicNativeTable)
    if (e.classId == classId) found = &e;
  return found;
}

void unservedNative(ClassicNativeCall*) {}

bool callObjectHandler(ClassicNatives& natives, ScriptObject* target, const char* name,
                       std::span<const ScriptAtom> arguments, ScriptAtom& out) {
  HeldAtom held, handler;
  ScriptAtom::setObject(held.atom, target, natives.services());
  if (!natives.calls().getVariableNamed(target, name, handler.atom, 0, nullptr)) return false;
  ScriptObject* function = handler.atom.kind() == kAtomObject ? objectOfAtom(handler.atom) : nullptr;
  if (!function) return false;
  natives.calls().callFunction(function, target, arguments, out, false);
  return true;
}

bool callObjectHandler(ClassicNatives& natives, ScriptObject* target, const char* name,
                       const ScriptAtom& argument, ScriptAtom& out) {
  return callObjectHandler(natives, target, name, std::span<const ScriptAtom>(&argument, 1), out);
}

void textRendererNatives(ClassicNativeCall* call) { call->player->host().textRendererCall(*call); }

void netGroupNatives(ClassicNativeCall* call) { call->player->host().netGroupCall(*call); }

void textFieldNatives(ClassicNativeCall* call) { call->player->host().textFieldCall(*call); }

void textFormatNatives(ClassicNativeCall* call) { call->player->host().textFormatCall(*call); }

void styleSheetNatives(ClassicNativeCall* call) { call->player->host().styleSheetCall(*call); }

void textFieldPropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<textFieldNatives>(function, record);
}

void textFormatPropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<textFormatNatives>(function, record);
}

void intervalNatives(ClassicNativeCall* call) {
  ClassicIntervals* intervals = call->player->host().intervals();
  if (!intervals) return;
  NativeCallInfo info;
  info.player = &call->player->calls();
  info.timeline = call->timeline;
  info.argc = call->argc;
  info.args = call->argv;
  info.construct = call->isConstructing;
  classicIntervalNative(*intervals, call->methodIndex, info);
  moveAtom(call->result, info.result);
}

void netStreamPropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<netStreamNative>(function, record);
}

void xmlNodePropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<classicXMLNodePropertyNative>(function, record);
}

void xmlDocPropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<classicXMLDocPropertyNative>(function, record);
}

void soundPropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<classicSoundNatives>(function, record);
}

void fileReferencePropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<fileReferenceNatives>(function, record);
}

void buttonPropertyAccessor(ScriptObject* function, void* record) {
  runAccessor<buttonNatives>(function, record);
}

// --- the registry ---

ClassicNatives::ClassicNatives(ClassicCalls& calls, const ClassicCallSeams& seams, ClassicNativeHost& host)
    : m_calls(calls), m_seams(seams), m_host(host), m_streamAudioLists(std::make_unique<StreamAudioLists>()) {
  m_calls.setNatives(this);
}

ClassicNatives::~ClassicNatives() {
  if (m_calls.natives() == this) m_calls.setNatives(nullptr);
}

ClassicGlobalObjects& ClassicNatives::makeGlobals() {
  if (!m_ownGlobals) m_ownGlobals = std::make_unique<ClassicGlobalObjects>(m_calls, *this);
  m_globals = m_ownGlobals.get();
  return *m_ownGlobals;
}

void ClassicNatives::dropGlobals() {
  if (m_globals == m_ownGlobals.get()) m_globals = nullptr;
  m_ownGlobals.reset();
}

void ClassicNatives::setInstanceOfGlobalClass(ScriptObject* object, const char* className, bool hidden) {
  if (m_globals) m_globals->setObjectClass(object, className, hidden);
}

ScriptObject* ClassicNatives::builtinFunction(int32_t classId, int32_t index, bool constructor) {
  if (classId < 0) return nullptr;
  HeldAtom function;
  ASnative(*this, uint32_t(classId), index, constructor, &function.atom);
  // The caller stores the object at once; until then the stack holds it.
  return objectOfAtom(function.atom);
}

void ClassicNatives::defineGlobalNatives(ScriptObject* global) {
  const struct {
    const char* name;
    int32_t data;
  } globals[] = {{"ASnative", 0}, {"ASconstructor", 1}};
  for (const auto& g : globals) {
    ScriptObject* function = global->defineNativeFunction(g.name, &runHandler<asnativeGlobal>, nullptr);
    if (!function) continue;
    function->setNativeIndex(g.data);
    setInstanceOfGlobalClass(function, "Function", true);
  }
}

void ASnative(ClassicNatives& natives, uint32_t classId, int32_t methodIndex, bool withPrototype,
              ScriptAtom* result) {
  const ClassicNativeEntry* e = findClassicNative(classId);
  if (!e || !result) return;
  ClassicPlayerServices& services = natives.services();
  ScriptObject* function = newScriptObject(services, 0);
  if (!function) return;
  ScriptAtom::setObject(*result, function, services);
  if (withPrototype) {
    ScriptObject* prototype = newScriptObject(services, 0);
    natives.setInstanceOfGlobalClass(prototype, "Object", false);
    prototype->setVariableNamed("constructor", *result, kLinkAttributes);
    function->setVariableNamed("prototype", plainObjectAtom(services, prototype), kLinkAttributes);
  }
  function->setNativeFunction(e->function);
  function->setNativeIndex(methodIndex);
  natives.setInstanceOfGlobalClass(function, "Function", true);
}

void asnativeGlobal(ClassicNativeCall* call) {
  if (call->argc != 2) return;
  ClassicCalls& calls = call->player->calls();
  const uint32_t classId = truncateSaturatedUnsigned(nativeNumber(calls, call->argv[0]));
  const uint32_t index = truncateSaturatedUnsigned(nativeNumber(calls, call->argv[1]));
  ASnative(*call->player, classId, int32_t(index), call->methodIndex == 1, &call->result);
}

ScriptObject* nativeReceiver(ClassicNativeCall* call, uint8_t kind) {
  if (call->thisValue.kind() != kAtomObject) return nullptr;
  ScriptObject* self = call->player->calls().toObject(call->thisValue);
  if (!self) return nullptr;
  if (call->methodIndex != 0 && self->kind() != kind) return nullptr;
  return self;
}

// --- release callbacks ---

void freeNativeData(ScriptObject*, void* data) { gc::freeIfNotNull(data); }

void deleteNativeObject(ScriptObject*, void* data) { delete static_cast<render::SurfaceFilter*>(data); }

void ignoreNativeRelease(ScriptObject*, void*) {}

void releaseBitmapCore(ScriptObject*, void* data) {
  if (data) render::BitmapDataCore::release(static_cast<render::BitmapDataCore*>(data), nullptr);
}

void freeStoredValue(uintptr_t value, void*) { gc::systemDelete(reinterpret_cast<void*>(value)); }

// --- conversions ---

int32_t truncateSaturated(double value) { return velmora::saturatingDoubleToInt32(value); }

uint32_t truncateSaturatedUnsigned(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967296.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

int32_t pixelsToTwips(double value) { return truncateSaturated(value * 20.0); }

double nativeNumber(ScriptConversions& conversions, const ScriptAtom& value) {
  const uintptr_t kind = value.kind();
  if (kind == kAtomInteger || kind == kAtomNumber) return value.numberValue();
  return conversions.atomToNumber(value);
}

int32_t nativeInteger(ScriptConversions& conversions, const ScriptAtom& value) {
  if (value.kind() == kAtomInteger) return value.integerValue();
  return int32_t(player::scriptNumberToInt32(nativeNumber(conversions, value)));
}

}  // namespace classic
