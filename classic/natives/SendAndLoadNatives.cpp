// The classic send-and-load natives (id 301): the load, send and
// sendAndReceive of a variables or XML object build one data request
// (ClassicLoadHost.h) with the URL, the method, the receiver's text as the
// GET query or the POST body, the header text (POST only: the content type,
// then the receiver's "_customHeaders" as the header builder accepts them,
// refused names dropped in silence) and the object that receives the
// answer; decode puts a URL-encoded text's pairs on the receiver.
//
// Invariant: refusals up front ("asfunction:" in any case, too few
// arguments, no object where one is needed) answer false and leave no
// request; GET requests carry no header text.
#include <cstring>
#include <optional>
#include <string>

#include "classic/natives/ClassicLoadHost.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicRequestHeaders.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/url/HttpHeaders.h"
#include "player/url/MultipartFormData.h"

namespace classic {

namespace {

enum SendAndLoadMethod : int32_t {
  kSendAndLoadLoad = 0,
  kSendAndLoadSend = 1,
  kSendAndLoadReceive = 2,
  kSendAndLoadDecode = 3
};
// The attributes of the progress properties: hidden and undeletable.
constexpr uint32_t kProgressAttributes = 3;

std::optional<std::string> dataText(ClassicCalls& calls, const ScriptAtom& value) {
  char* text = calls.atomToNewText(value);
  if (!text) return std::nullopt;
  std::string out(text);
  gc::freeIfNotNull(text);
  return out;
}

// The receiver's variables as the text a request carries: from version 6
// a player that keeps text in the system code page sends it as UTF-8
// (text that is valid UTF-8 already goes unchanged).
std::optional<std::string> receiverText(ClassicNativeCall* call) {
  std::optional<std::string> text = dataText(call->player->calls(), call->thisValue);
  if (!text || call->player->services().codeVersion() <= 5 || !call->player->host().useCodePage())
    return text;
  char* converted = platform::copyStringAsUTF8(text->c_str(), 0);
  if (!converted) return std::nullopt;
  std::string out(converted);
  gc::systemDelete(converted);
  return out;
}

bool beginsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool isObjectValue(const ScriptAtom& value) { return value.kind() == kAtomObject && objectOfAtom(value); }

// The POST parts of the request: the receiver's text as the body, its
// content type and custom headers as the header text; false when the
// receiver is no object.
bool preparePost(ClassicNativeCall* call, ClassicDataRequest& request,
                 const std::optional<std::string>& body) {
  if (!isObjectValue(call->thisValue)) return false;
  ScriptObject* receiver = objectOfAtom(call->thisValue);
  ClassicCalls& calls = call->player->calls();
  request.body = body.value_or("");
  std::optional<std::string> contentType;
  HeldAtom value;
  if (calls.getVariableNamed(receiver, "contentType", value.atom, 0, nullptr)) {
    contentType = isStringKind(value.atom) ? dataText(calls, value.atom).value_or("") : "";
    request.multipartParts = net::parseMultipartFormData(
        contentType->c_str(), reinterpret_cast<const uint8_t*>(request.body->data()),
        int32_t(request.body->size()));
  }
  HeldAtom headers;
  ScriptObject* headerArray = nullptr;
  if (calls.getVariableNamed(receiver, "_customHeaders", headers.atom, 0, nullptr) &&
      isObjectValue(headers.atom))
    headerArray = objectOfAtom(headers.atom);
  char* text = buildRequestHeaderText(contentType ? contentType->c_str() : nullptr, headerArray, nullptr,
                                      nullptr, nullptr);
  if (text) request.headerText = text;
  gc::freeIfNotNull(text);
  return true;
}

void setProgressProperties(ClassicNatives& natives, ScriptObject* target) {
  HeldAtom no, zero, undefined;
  ScriptAtom::setBoolean(no.atom, false);
  ScriptAtom::setInt(zero.atom, 0, natives.services());
  target->setVariableNamed("loaded", no.atom, kProgressAttributes);
  target->setVariableNamed("_bytesLoaded", zero.atom, kProgressAttributes);
  target->setVariableNamed("_bytesTotal", undefined.atom, kProgressAttributes);
}

void refuseSendAndLoad(ClassicNativeCall* call) { ScriptAtom::setBoolean(call->result, false); }

}  // namespace

void classicSendAndLoadNative(ClassicNativeCall* call) {
  const int32_t index = call->methodIndex;
  const bool enough =
      index == kSendAndLoadReceive ? call->argc >= 2 && isObjectValue(call->argv[1]) : call->argc >= 1;
  if (!enough) return refuseSendAndLoad(call);
  ClassicCalls& calls = call->player->calls();
  ClassicLoadHost* host = call->player->host().loads();
  if (index == kSendAndLoadDecode) {
    ScriptObject* receiver = calls.toObject(call->thisValue);
    const std::optional<std::string> text = dataText(calls, call->argv[0]);
    if (receiver && text && host) host->decodeVariables(receiver, text->c_str());
    return;
  }
  ClassicDataRequest request;
  request.url = dataText(calls, call->argv[0]).value_or("");
  if (beginsWithNoCase(request.url, "asfunction:")) return refuseSendAndLoad(call);
  request.flags = 2;
  if (index == kSendAndLoadSend || index == kSendAndLoadReceive) {
    std::optional<std::string> method = call->argc > 2 ? dataText(calls, call->argv[2]) : std::nullopt;
    const bool get = method && strcasecmp(method->c_str(), "GET") == 0;
    const std::optional<std::string> text = receiverText(call);
    if (get) {
      request.flags = 1;
      if (text) request.url += "?" + *text;  // even after a query of the URL's own
    } else if (!preparePost(call, request, text)) {
      return refuseSendAndLoad(call);
    }
  }
  switch (index) {
    case kSendAndLoadLoad:
      request.flags = 0xC0;
      request.target = isObjectValue(call->thisValue) ? objectOfAtom(call->thisValue) : nullptr;
      break;
    case kSendAndLoadSend: {
      const uintptr_t kind = call->argc > 1 ? call->argv[1].kind() : kAtomUndefined;
      if (kind == kAtomUndefined || kind == kAtomNull) request.flags |= 0x40;
      else request.window = dataText(calls, call->argv[1]).value_or("");
      break;
    }
    case kSendAndLoadReceive:
      request.flags |= 0xC0;
      request.target = objectOfAtom(call->argv[1]);
      break;
    default:
      break;
  }
  if (request.target) setProgressProperties(*call->player, request.target);
  if (request.headerText)
    request.customHeaders = net::HttpHeaders(request.headerText->c_str(), 2).hasHeaders();
  if (!host) return refuseSendAndLoad(call);
  HeldAtom keepTarget;
  if (request.target) ScriptAtom::setObject(keepTarget.atom, request.target, call->player->services());
  host->submitDataRequest(request);
  ScriptAtom::setBoolean(call->result, true);
}

}  // namespace classic
