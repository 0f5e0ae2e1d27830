// The classic FileReference (id 2204) and FileReferenceList (id 2205)
// natives over the player's file references (ClassicNativeHost::
// fileReferences): the arguments read and checked, the type lists parsed,
// the results shaped. The service reports every outcome to the object's
// handlers; no native here throws.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "player/core/ClassicFileReferences.h"

namespace classic {

namespace {

enum FileReferenceIndex : int32_t {
  kBrowse = 0,
  kUpload = 1,
  kDownload = 2,
  kCancel = 3,
  kConstruct = 200,
  kGetName = 300,
  kGetType = 301,
  kGetSize = 303,
  kGetModificationDate = 304,
  kGetCreationDate = 305,
  kGetCreator = 307,
  kGetPostData = 309,
  kSetPostData = 310,
  kNoSetter = 1000,
};

// The accessors the constructor adds: name, getter, setter.
constexpr struct {
  const char* name;
  int32_t getter;
  int32_t setter;
} kAccessors[] = {
    {"name", kGetName, kNoSetter},
    {"type", kGetType, kNoSetter},
    {"size", kGetSize, kNoSetter},
    {"modificationDate", kGetModificationDate, kNoSetter},
    {"creationDate", kGetCreationDate, kNoSetter},
    {"creator", kGetCreator, kNoSetter},
    {"postData", kGetPostData, kSetPostData},
};

// The native data of a classic file reference: its record at the service.
struct FileReferenceData {
  player::ClassicFileReferences* service;
  uintptr_t record;
};

void releaseFileReference(ScriptObject*, void* data) {
  auto* native = static_cast<FileReferenceData*>(data);
  if (!native) return;
  native->service->releaseRecord(native->record);
  delete native;
}

// The value converted to text (UTF-8, or the string's own code page).
std::string textOf(ClassicCalls& calls, const ScriptAtom& value) {
  char* text = calls.atomToNewText(value);
  std::string out = text ? text : "";
  gc::freeIfNotNull(text);
  return out;
}

// A variable of the object as text; none when it does not exist.
std::optional<std::string> variableText(ClassicCalls& calls, ScriptObject* object, const char* name) {
  HeldAtom value;
  if (!calls.getVariableNamed(object, name, value.atom, 0, nullptr)) return std::nullopt;
  return textOf(calls, value.atom);
}

// The type list: an array of objects, each with a non-empty "description"
// and "extension", and either every one or none with a non-empty "macType".
// False for an empty list or any bad element.
bool parseTypeList(ClassicCalls& calls, const ScriptAtom& value, std::vector<player::FileFilterEntry>& out) {
  ScriptObject* list = value.kind() == kAtomObject ? objectOfAtom(value) : nullptr;
  if (!list) return false;
  HeldAtom heldList;
  ScriptAtom::setObject(heldList.atom, list, calls.services());
  const int32_t length = list->getLength();
  if (length <= 0) return false;
  bool firstHasMacType = false;
  for (int32_t i = 0; i < length; ++i) {
    HeldAtom element;
    list->getElement(i, element.atom);
    ScriptObject* item = element.atom.kind() == kAtomObject ? objectOfAtom(element.atom) : nullptr;
    if (!item) return false;
    const std::optional<std::string> description = variableText(calls, item, "description");
    const std::optional<std::string> extension = variableText(calls, item, "extension");
    if (!description || description->empty() || !extension || extension->empty()) return false;
    const std::optional<std::string> macType = variableText(calls, item, "macType");
    if (i == 0) firstHasMacType = macType.has_value();
    if (macType.has_value() != firstHasMacType) return false;
    if (macType && macType->empty()) return false;
    player::FileFilterEntry entry;
    entry.description.assignText(description->c_str());
    entry.extension.assignText(extension->c_str());
    if (macType) entry.macType.assignText(macType->c_str());
    out.push_back(std::move(entry));
  }
  return true;
}

// Without an argument no filter list; with one it must parse.
bool filtersOf(ClassicNativeCall* call, std::optional<std::vector<player::FileFilterEntry>>& filters) {
  if (call->argc < 1) return true;
  filters.emplace();
  return parseTypeList(call->player->calls(), call->arg(0), *filters);
}

const std::vector<player::FileFilterEntry>* filterList(
    const std::optional<std::vector<player::FileFilterEntry>>& filters) {
  return filters ? &*filters : nullptr;
}

void setText(ClassicNativeCall* call, const std::optional<std::string>& text) {
  if (!text) return;
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::initStringFromText(call->result, services, text->c_str(), services.codeVersion());
}

void setDate(ClassicNativeCall* call, const std::optional<double>& time) {
  if (!time) return;
  ClassicNatives& natives = *call->player;
  ScriptObject* date = newScriptObject(natives.services(), 0);
  if (!date) return;
  ScriptAtom::setObject(call->result, date, natives.services());
  natives.setInstanceOfGlobalClass(date, "Date", false);
  makeDateObject(date, *time);
}

// The accessors and the record of a new classic file reference (none when
// it has its record already).
void construct(player::ClassicFileReferences& service, ScriptObject* self) {
  if (self->kind() == kFileReferenceObjectKind && self->nativeData()) return;
  for (const auto& a : kAccessors) {
    self->addNativeAccessorNamed(a.name, &fileReferencePropertyAccessor,
                                 reinterpret_cast<void*>(uintptr_t(a.getter)),
                                 reinterpret_cast<void*>(uintptr_t(a.setter)), 0);
  }
  const uintptr_t record = service.createRecord(self);
  if (!record) return;
  self->replaceNativeData(kFileReferenceObjectKind, new FileReferenceData{&service, record},
                          releaseFileReference);
}

void upload(ClassicNativeCall* call, player::ClassicFileReferences& service, uintptr_t record,
            const player::ClassicFileSettings& settings) {
  ScriptAtom::setBoolean(call->result, 0);
  if (settings.uploadsBlocked || !service.mayUpload(record)) return;
  ClassicCalls& calls = call->player->calls();
  std::string fieldName = "Filedata";
  if (call->argc > 1) {
    fieldName = textOf(calls, call->arg(1));
    if (fieldName.empty() || fieldName == "null") return;
  }
  const bool testUpload = call->argc > 2 && calls.atomToBoolean(call->arg(2));
  const std::string url = textOf(calls, call->arg(0));
  if (service.upload(record, url, fieldName, testUpload)) ScriptAtom::setBoolean(call->result, 1);
}

void download(ClassicNativeCall* call, player::ClassicFileReferences& service, uintptr_t record,
              const player::ClassicFileSettings& settings) {
  ScriptAtom::setBoolean(call->result, 0);
  if (settings.downloadsBlocked || !settings.userAction) return;
  ClassicCalls& calls = call->player->calls();
  const std::string url = textOf(calls, call->arg(0));
  if (url.empty()) return;
  std::optional<std::string> name;
  if (call->argc > 1) name = textOf(calls, call->arg(1));
  if (service.download(record, url, name ? &*name : nullptr)) ScriptAtom::setBoolean(call->result, 1);
}

void getter(ClassicNativeCall* call, player::ClassicFileReferences& service, uintptr_t record) {
  const player::ClassicFileInfo info = service.info(record);
  switch (call->methodIndex) {
    case kGetName:
      return setText(call, info.name);
    case kGetType:
      return setText(call, info.type);
    case kGetSize:
      if (info.size) ScriptAtom::setNumber(call->result, *info.size, call->player->services());
      return;
    case kGetModificationDate:
      return setDate(call, info.modified);
    case kGetCreationDate:
      return setDate(call, info.created);
    case kGetCreator:
      return setText(call, info.creator);
    case kGetPostData:
      return setText(call, info.postData);
    default:
      return;
  }
}

// A classic object as its file reference record sees it: a weak link to
// the object, a counted one while pinned (both in the root's slots), and
// its handlers found by name and called with the object first. For a
// FileReferenceList object (natives given) also the new entries of its
// "fileList".
class ClassicFileHandlers final : public gc::GCRoot, public player::ClassicFileList {
 public:
  ClassicFileHandlers(ClassicCalls& calls, ScriptObject* object, ClassicNatives* natives = nullptr)
      : gc::GCRoot(gc::GC::gcOf(object), &m_slots, sizeof m_slots), m_calls(calls), m_natives(natives) {
    m_slots.link = gc::GC::getWeakRef(object);
  }
  ~ClassicFileHandlers() override { setPinned(false); }

  bool alive() override { return object() != nullptr; }
  void setPinned(bool pinned) override {
    // A collector destroyed first has detached the root and its objects.
    if (!gc) {
      m_slots.pinned = nullptr;
      return;
    }
    if (pinned) gc::rcSlotAssignPlain(&m_slots.pinned, object());
    else gc::releaseRCPointer(&m_slots.pinned);
  }
  player::SecurityContext* securityContext() override {
    ScriptObject* self = object();
    return self ? self->securityContext() : nullptr;
  }
  void callHandler(const char* name, const std::vector<player::ClassicHandlerArgument>& args) override {
    ScriptObject* self = object();
    if (!self) return;
    ClassicPlayerServices& services = m_calls.services();
    HeldAtom held;
    ScriptAtom::setObject(held.atom, self, services);
    HeldAtom handler;
    if (!m_calls.getVariableNamed(self, name, handler.atom, 0, nullptr)) return;
    ScriptObject* function = handler.atom.kind() == kAtomObject ? objectOfAtom(handler.atom) : nullptr;
    if (!function) return;
    HeldAtomArray values(services.gc(), args.size() + 1);
    ScriptAtom::assign(values[0], held.atom);
    for (size_t i = 0; i < args.size(); ++i) {
      if (const double* number = std::get_if<double>(&args[i]))
        ScriptAtom::setNumber(values[i + 1], *number, services);
      else
        ScriptAtom::initStringFromText(values[i + 1], services, std::get<std::string>(args[i]).c_str(),
                                       services.codeVersion());
    }
    HeldAtom result;
    m_calls.callFunction(function, self, values.atoms(), result.atom, false);
  }
  uintptr_t appendNewEntry() override {
    ScriptObject* self = object();
    player::ClassicFileReferences* service = m_natives ? m_natives->host().fileReferences() : nullptr;
    if (!self || !service) return 0;
    HeldAtom held;
    ScriptAtom::setObject(held.atom, self, m_calls.services());
    HeldAtom list;
    if (!m_calls.getVariableNamed(self, "fileList", list.atom, 0, nullptr)) return 0;
    ScriptObject* fileList = list.atom.kind() == kAtomObject ? objectOfAtom(list.atom) : nullptr;
    if (!fileList) return 0;
    HeldAtom made;
    constructClassAtPath(*m_natives, nullptr, "plumo.net.FileReference", nullptr, 0, made.atom);
    ScriptObject* entry = made.atom.kind() == kAtomObject ? objectOfAtom(made.atom) : nullptr;
    if (!entry) return 0;
    m_natives->setInstanceOfGlobalClass(entry, "FileReference", false);
    construct(*service, entry);
    auto* data = entry->kind() == kFileReferenceObjectKind
                     ? static_cast<FileReferenceData*>(entry->nativeData())
                     : nullptr;
    if (!data || data->service != service) return 0;
    fileList->pushValue(made.atom, 0);
    return data->record;
  }

 private:
  ScriptObject* object() const {
    if (m_slots.pinned) return m_slots.pinned;
    return m_slots.link ? static_cast<ScriptObject*>(m_slots.link->get()) : nullptr;
  }

  struct Slots {
    gc::GCWeakRef* link = nullptr;
    ScriptObject* pinned = nullptr;
  };
  Slots m_slots;
  ClassicCalls& m_calls;
  ClassicNatives* m_natives;
};

}  // namespace

std::unique_ptr<player::ClassicFileObject> newClassicFileObject(ClassicCalls& calls, ScriptObject* object) {
  if (!object) return nullptr;
  return std::make_unique<ClassicFileHandlers>(calls, object);
}

std::unique_ptr<player::ClassicFileList> newClassicFileList(ClassicNatives& natives, ScriptObject* list) {
  if (!list) return nullptr;
  return std::make_unique<ClassicFileHandlers>(natives.calls(), list, &natives);
}

void fileReferenceNatives(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  player::ClassicFileReferences* service = natives.host().fileReferences();
  const int32_t index = call->methodIndex;
  const ScriptAtom& receiver =
      index == kConstruct && call->arg(0).kind() == kAtomObject ? call->arg(0) : call->thisValue;
  ScriptObject* self = receiver.kind() == kAtomObject ? objectOfAtom(receiver) : nullptr;
  if (!service || !self) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, natives.services());
  auto* data = self->kind() == kFileReferenceObjectKind ? static_cast<FileReferenceData*>(self->nativeData())
                                                        : nullptr;
  const uintptr_t record = data && data->service == service ? data->record : 0;
  if (index != kConstruct && !record) return;
  const player::ClassicFileSettings settings = service->settings(record);
  if (settings.disabled || (settings.downloadsBlocked && settings.uploadsBlocked)) {
    ScriptAtom::setBoolean(call->result, 0);
    return;
  }
  switch (index) {
    case kBrowse: {
      ScriptAtom::setBoolean(call->result, 0);
      if (settings.networkingNone || settings.uploadsBlocked || !settings.userAction) return;
      std::optional<std::vector<player::FileFilterEntry>> filters;
      if (!filtersOf(call, filters)) return;
      if (service->browse(record, filterList(filters))) ScriptAtom::setBoolean(call->result, 1);
      return;
    }
    case kUpload:
      return upload(call, *service, record, settings);
    case kDownload:
      return download(call, *service, record, settings);
    case kCancel:
      service->cancel(record);
      return;
    case kConstruct:
      return construct(*service, self);
    case kSetPostData: {
      // Converting may run script; the held object keeps its record.
      const std::string text = textOf(natives.calls(), call->arg(0));
      if (!text.empty() && text != "null") service->setPostData(record, text);
      return;
    }
    default:
      return getter(call, *service, record);
  }
}

void fileReferenceListNatives(ClassicNativeCall* call) {
  if (call->methodIndex != 0) return;
  ClassicNatives& natives = *call->player;
  player::ClassicFileReferences* service = natives.host().fileReferences();
  ScriptObject* self = call->thisValue.kind() == kAtomObject ? objectOfAtom(call->thisValue) : nullptr;
  if (!service || !self) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, natives.services());
  ScriptAtom::setBoolean(call->result, 0);
  const player::ClassicFileSettings settings = service->settings(0);
  if (settings.disabled || settings.uploadsBlocked || settings.networkingNone || !settings.userAction) return;
  std::optional<std::vector<player::FileFilterEntry>> filters;
  if (!filtersOf(call, filters)) return;
  ScriptObject* list = natives.newArray();
  if (!list) return;
  HeldAtom fileList;
  ScriptAtom::setObject(fileList.atom, list, natives.services());
  self->setVariableNamed("fileList", fileList.atom, 0);
  if (service->browseMultiple(self, filterList(filters))) ScriptAtom::setBoolean(call->result, 1);
}

}  // namespace classic
