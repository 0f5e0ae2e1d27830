// The classic SharedObject natives (id 2106): the instance methods 0-6 on
// the core shared object of the receiver (connect, send, flush, close,
// getSize, setFps, clear), and the class operations that make or find
// shared objects (getLocal 202, 204, 302; getRemote 203, 205, 303) and
// measure a site (206, 207); and the classic SharedObject class's
// site-wide getDiskUsage and deleteAll members.
//
// Invariant: every path the store is given comes from
// buildSharedObjectPath, so a name or URL that it refuses makes nothing;
// the text of a movie below version 6 reaches it as code-page text;
// wrong argument kinds leave the result undefined (or null for the
// creating operations) and raise nothing.
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/natives/SharedObjectNatives.h"
#include "classic/sharedobjects/SharedObject.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptObject.h"
#include "player/util/PlumoString.h"

namespace classic {

namespace {

enum SharedObjectIndex : int32_t {
  kConnect = 0,
  kSend = 1,
  kFlush = 2,
  kClose = 3,
  kGetSize = 4,
  kSetFps = 5,
  kClear = 6,
  kGetLocal = 202,
  kGetRemote = 203,
  kGetLocalInto = 204,
  kGetRemoteInto = 205,
  kDiskUsage = 206,
  kDiskUsageToo = 207,
  kGetLocalIntoToo = 302,
  kGetRemoteIntoToo = 303,
};

ScriptObject* objectArg(const ScriptAtom& atom) {
  return atom.kind() == kAtomObject ? objectOfAtom(atom) : nullptr;
}

std::string argText(ClassicNativeCall* call, const ScriptAtom& value) {
  player::PlumoString text;
  call->player->calls().atomToPlumoString(value, text);
  return text.textOrEmpty();
}

bool isNumberKind(const ScriptAtom& a) { return a.kind() == kAtomInteger || a.kind() == kAtomNumber; }

// The text of a movie below version 6 is in the system code page.
bool codePageText(ClassicNativeCall* call) { return call->player->services().codeVersion() < 6; }

void setSharedObjectResult(ClassicNativeCall* call, ScriptObject* object) {
  ScriptAtom::setObject(call->result, object, call->player->services());
}

// A found object is reused only when it is still alive: it is looked up
// again after a reap and after a full collection.
template <typename Find>
SharedObject* findLive(ClassicSharedObjects& host, Find find) {
  if (!find()) return nullptr;
  host.collect(false);
  if (!find()) return nullptr;
  host.collect(true);
  return find();
}

// The script object of a new shared object: the given one, or a new
// object of the classic "SharedObject" class.
ScriptObject* sharedScriptObject(ClassicNativeCall* call, ScriptObject* target, ScriptAtom& holder) {
  if (target) return target;
  ScriptObject* object = classic::newScriptObject(call->player->services(), 0);
  ScriptAtom::setObject(holder, object, call->player->services());
  call->player->setInstanceOfGlobalClass(object, "SharedObject", true);
  return object;
}

SharedObject* create(ClassicNativeCall* call, ClassicSharedObjects& host, ScriptObject* target,
                     const SharedObjectRequest& request, const SharedObjectPath& path, uint16_t flags,
                     bool privileged) {
  // A script object stands for one shared object: taking another one's
  // would delete that one, perhaps under its own running handler.
  if (target && SharedObject::of(target)) return nullptr;
  HeldAtom holder;
  ScriptObject* script = sharedScriptObject(call, target, holder.atom);
  SharedObject* so = host.newSharedObject(script);
  so->setName(request.name);
  so->setPaths(path);
  so->setFlags(flags);
  so->setPrivileged(privileged);
  if (request.serverUri) so->setServerUri(*request.serverUri);
  so->attachScriptObject(script);
  host.store().add(so);
  so->clearData();
  if (flags & kStoredOnDevice) so->loadFile(path.existingFile);
  setSharedObjectResult(call, script);
  return so;
}

bool isSecureMovieUrl(const SharedObjectOrigin& origin) { return origin.movieUrl.rfind("https:", 0) == 0; }

void getLocal(ClassicNativeCall* call, ClassicSharedObjects& host, ScriptObject* target, int32_t first) {
  ScriptAtom::setNull(call->result);
  const SharedObjectOrigin origin = host.origin();
  if (!origin.privileged && host.allowNetworking() == 2) return;
  if (!host.sharedObjectsAllowed()) return;
  if (call->argc <= first) return;
  SharedObjectRequest request;
  request.codePageText = codePageText(call);
  request.name = argText(call, call->arg(first));
  if (isStringKind(call->arg(first + 1))) request.localPath = argText(call, call->arg(first + 1));
  const ScriptAtom& secure = call->arg(first + 2);
  request.secure = secure.value() == kAtomTrue;
  SharedObjectHost& soHost = host.store().host();
  if (request.secure && !isSecureMovieUrl(origin)) {
    if (target) SharedObject::reportCreateFailed(soHost);
    return;
  }
  const std::optional<SharedObjectPath> path =
      buildSharedObjectPath(soHost.files(), host.store().folders(), origin, request);
  if (!path) {
    SharedObject::reportCreateFailed(soHost);
    return;
  }
  SharedObject* found =
      findLive(host, [&] { return host.store().find(path->identityPath, nullptr, false, request.secure); });
  if (found) {
    setSharedObjectResult(call, found->scriptObject());
    return;
  }
  create(call, host, target, request, *path,
         uint16_t(kStoredOnDevice | kLocalOnly | (request.secure ? kSecure : 0)), origin.privileged);
}

void getRemote(ClassicNativeCall* call, ClassicSharedObjects& host, ScriptObject* target, int32_t first) {
  ScriptAtom::setNull(call->result);
  const SharedObjectOrigin origin = host.origin();
  if (host.allowNetworking() == 2 || call->argc < first + 2) return;
  if (!isStringKind(call->arg(first + 1))) return;
  SharedObjectRequest request;
  request.codePageText = codePageText(call);
  request.name = argText(call, call->arg(first));
  request.serverUri = argText(call, call->arg(first + 1));
  request.storedOnDevice = false;
  bool persistent = false;
  const ScriptAtom& persistence = call->arg(first + 2);
  if (persistence.value() == kAtomTrue) persistent = true;
  if (isStringKind(persistence)) {
    if (!host.sharedObjectsAllowed()) return;
    persistent = true;
    request.storedOnDevice = true;
    request.localPath = argText(call, persistence);
  }
  request.secure = call->arg(first + 3).value() == kAtomTrue;
  if (request.secure && !isSecureMovieUrl(origin)) return;
  SharedObjectHost& soHost = host.store().host();
  const std::optional<SharedObjectPath> path =
      buildSharedObjectPath(soHost.files(), host.store().folders(), origin, request);
  if (!path) {
    SharedObject::reportCreateFailed(soHost);
    return;
  }
  SharedObject* found = findLive(host, [&] {
    return host.store().find(path->identityPath, &*request.serverUri, persistent, request.secure);
  });
  if (found) {
    if (bool(found->flags() & kStoredOnDevice) != request.storedOnDevice)
      found->sendStatus("SharedObject.BadPersistence", "error");
    setSharedObjectResult(call, found->scriptObject());
    return;
  }
  const uint16_t flags =
      uint16_t((persistent ? kPersistentOnServer : 0) | (request.storedOnDevice ? kStoredOnDevice : 0) |
               (request.secure ? kSecure : 0));
  create(call, host, target, request, *path, flags, origin.privileged);
}

void siteDiskUsage(ClassicNativeCall* call, ClassicSharedObjects& host) {
  SharedObjectOrigin origin = host.origin();
  if (!origin.privileged || !isStringKind(call->arg(0))) return;
  std::string url = argText(call, call->arg(0));
  // "http://a.host" measures "http://host".
  for (const char* scheme : {"http://", "https://"})
    if (url.rfind(scheme, 0) == 0 && url.compare(std::strlen(scheme), 2, "a.") == 0)
      url.erase(std::strlen(scheme), 2);
  origin.movieUrl = url;
  origin.sandbox = MovieSandbox::kRemote;
  origin.privileged = false;
  origin.storageFolder.clear();
  ScriptAtom::setNumber(call->result, host.store().getDiskUsage(origin), call->player->services());
}

bool sameFolders(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!equalsIgnoringAsciiCase(a[i], b[i])) return false;
  return true;
}

// The origin whose stored objects a script naming `url` may measure or
// delete: the caller's own (in its own storage folder) when the URL names
// the caller's site, the named site for a privileged caller, else none:
// a script learns nothing of another site's objects and deletes none.
std::optional<SharedObjectOrigin> siteOfUrl(SharedObjectStore& store, const SharedObjectOrigin& caller,
                                            const std::string& url) {
  SharedObjectOrigin named = caller;
  named.movieUrl = url;
  named.privileged = false;
  named.storageFolder.clear();
  const std::vector<std::string> folders = store.siteFolders(named);
  if (folders.empty()) return std::nullopt;
  SharedObjectOrigin own = caller;
  own.storageFolder.clear();
  if (sameFolders(folders, store.siteFolders(own))) return caller;
  if (caller.privileged) return named;
  return std::nullopt;
}

// The "getDiskUsage" (native data 0) and "deleteAll" (1) members of the
// classic SharedObject class, which the script class's operations of
// those names call with the URL: a number (the bytes, or 0 once deleted),
// or nothing for a site the caller may not reach.
void siteOperation(ScriptObject* function, void* record) {
  auto* info = static_cast<NativeCallInfo*>(record);
  ClassicNatives* natives = info->player ? info->player->natives() : nullptr;
  ClassicSharedObjects* host = natives ? natives->host().sharedObjects() : nullptr;
  if (!host || info->argc < 1 || !info->args || !isStringKind(info->args[0])) return;
  player::PlumoString url;
  info->player->atomToPlumoString(info->args[0], url);
  const std::optional<SharedObjectOrigin> site = siteOfUrl(host->store(), host->origin(), url.textOrEmpty());
  if (!site) return;
  int32_t answer = 0;
  if (function->nativeData()) host->store().deleteAll(*site);
  else answer = host->store().getDiskUsage(*site);
  ScriptAtom::setNumber(info->result, answer, natives->services());
}

void connectObject(ClassicNativeCall* call, ClassicSharedObjects& host, SharedObject* so) {
  so->close(true);
  ScriptObject* netConnection = objectArg(call->arg(0));
  if (!netConnection || netConnection->kind() != kNetConnectionObjectKind || (so->flags() & kLocalOnly))
    return;
  SharedObjectConnection* connection = host.connectionOf(netConnection);
  if (!connection) return;
  const std::string uri = serverUriPart(connection->uri());
  if (!so->serverUri().empty() && !equalsIgnoringAsciiCase(serverUriPart(so->serverUri()), uri)) {
    so->sendStatus("SharedObject.UriMismatch", "error");
    return;
  }
  const ScriptAtom& parameter = call->arg(1);
  std::string text;
  const bool hasParameter =
      call->argc > 1 && parameter.kind() != kAtomUndefined && parameter.kind() != kAtomNull;
  if (hasParameter) text = argText(call, parameter);
  so->connect(connection, hasParameter ? &text : nullptr);
}

void setSendRate(ClassicNativeCall* call, SharedObject* so, SharedObjectHost& soHost) {
  if (call->argc < 1) return;
  const double fps = nativeNumber(call->player->calls(), call->arg(0));
  if (fps < 0) so->setSendInterval(soHost.frameInterval());
  else if (fps == 0) so->setSendInterval(std::numeric_limits<double>::infinity());
  else if (!std::isnan(fps)) so->setSendInterval(1000.0 / fps);
  so->sendChanges(true);
}

void clearObject(SharedObject* so) {
  const bool localOnly = so->flags() & kLocalOnly;
  if (!localOnly) so->callScriptMethod("close", nullptr, 0);
  so->clearData();
  so->setDataVersion(0);
  so->setNeedsSave();
  so->flush(0, true);
  if (!localOnly) so->close(true);
}

void instanceMethod(ClassicNativeCall* call, ClassicSharedObjects& host, SharedObject* so) {
  SharedObjectHost& soHost = host.store().host();
  switch (call->methodIndex) {
    case kConnect:
      connectObject(call, host, so);
      break;
    case kSend:
      if (call->argc > 0 && so->connection()) so->sendCall(call->argv, call->argc);
      break;
    case kFlush: {
      if (!(so->flags() & kStoredOnDevice)) break;
      const ScriptAtom& minimum = call->arg(0);
      double bytes = isNumberKind(minimum) ? minimum.numberValue() : 0;
      if (!(bytes > 0)) bytes = 0;
      ScriptAtom::setBoolean(call->result, so->flush(truncateSaturated(bytes), false));
      break;
    }
    case kClose:
      if (so->inDispatch()) so->setClosePending(true);
      else so->close(true);
      break;
    case kGetSize: {
      TCScriptVariableParser writer(soHost.amfHost(), false);
      bool empty = false;
      const size_t length = so->writeFileHeader(writer, empty);
      ScriptAtom::setInt(call->result, empty ? 0 : int32_t(length), call->player->services());
      break;
    }
    case kSetFps:
      setSendRate(call, so, soHost);
      break;
    case kClear:
      clearObject(so);
      break;
    default:
      break;
  }
}

}  // namespace

void sharedObjectNative(ClassicNativeCall* call) {
  ClassicSharedObjects* host = call->player->host().sharedObjects();
  if (!host) return;
  const int32_t index = call->methodIndex;
  switch (index) {
    case kGetLocal:
      getLocal(call, *host, nullptr, 0);
      return;
    case kGetRemote:
      getRemote(call, *host, nullptr, 0);
      return;
    case kGetLocalInto:
    case kGetLocalIntoToo:
    case kGetRemoteInto:
    case kGetRemoteIntoToo: {
      ScriptObject* target = objectArg(call->arg(0));
      if (!target) return;
      if (index == kGetLocalInto || index == kGetLocalIntoToo) getLocal(call, *host, target, 1);
      else getRemote(call, *host, target, 1);
      return;
    }
    case kDiskUsage:
    case kDiskUsageToo:
      siteDiskUsage(call, *host);
      return;
    default:
      break;
  }
  if (SharedObject* so = SharedObject::of(objectArg(call->thisValue))) instanceMethod(call, *host, so);
}

void defineSharedObjectSiteOperations(ClassicNatives& natives, ScriptObject* global) {
  HeldAtom holder;
  if (!global || !natives.calls().getVariableNamed(global, "SharedObject", holder.atom, 0, nullptr)) return;
  ScriptObject* sharedObject = objectArg(holder.atom);
  if (!sharedObject) return;
  const struct {
    const char* name;
    uintptr_t data;
  } operations[] = {{"getDiskUsage", 0}, {"deleteAll", 1}};
  for (const auto& operation : operations) {
    ScriptObject* function = sharedObject->defineNativeFunction(operation.name, &siteOperation,
                                                                reinterpret_cast<void*>(operation.data));
    if (function) natives.setInstanceOfGlobalClass(function, "Function", true);
  }
}

}  // namespace classic
