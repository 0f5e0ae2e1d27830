// The classic LocalConnection natives (see the header): the naming rules,
// the message written in the layout the receiver's kind reads, the queued
// message that reports its post to the sender's "onStatus", and the
// receiving connection that reads a message's head, asks the receiving
// object's allowDomain or allowInsecureDomain and calls the method.
//
// A message is AMF0 values: the target name, the sender's domain, for
// kinds above 1 the exact-domain and https flags, for kinds 3 and above
// the sender's sandbox type and movie version (and its file path when it
// is localWithFile), for kinds above 3 a zero, then the method name and
// the arguments, the last one first.
//
// Invariant: nothing here runs script under the area's lock (the manager
// delivers and reports after it lets go); a message's head that does not
// parse, and every value past the slot, is dropped.
#include "classic/natives/LocalConnectionNatives.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "classic/natives/ClassicNatives.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ActionScriptStack.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "net/media/local/CoreLcdAccessor.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityUrl.h"

namespace classic {
// Its own namespace: the unity batches join this file with other natives.
namespace localconn {
namespace {

// Script calls enter through localConnectionNatives and reach runNatives, which attaches a holder
// on construction and looks it up again for the other calls. Connecting registers a listener with
// a manager. Sending asks that manager which kind of receiver waits, writes the bytes in that
// kind's layout and queues them. On delivery the listener parses the head, decides on access and
// only then calls the method with the values left in the reader. Holder, listener and queued
// messages share one object cell, which the finalizer sets to null, so that a late delivery or
// status report finds no object and stops.
enum LocalConnectionIndex : int32_t {
  kConnect = 0,
  kSend = 1,
  kClose = 2,
  kDomain = 3,
  kGetIsPerUser = 4,
  kSetIsPerUser = 5,
  kConstruct = 6,
};

// Method names that send refuses, leaving its result false. The receiver looks the method up by
// name on the connection object itself, so these would reach its own members and handlers instead
// of a message method.
const char* const kReservedMethods[] = {
    "connect", "send", "close", "domain", "allowDomain", "allowInsecureDomain", "onStatus"};

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         net::CoreLcdAccessor::sameName(text.substr(0, prefix.size()), prefix);
}

// Shared by an object's holder, its connection and its queued messages:
// the object while it lives, null once it is gone.
using ObjectCell = std::shared_ptr<ScriptObject*>;

// Native data of a connection object, created by kConstruct and deleted by
// localConnectionFinalizer. perUser selects the manager and may change only while locked is false.
struct LocalConnectionHolder {
  ObjectCell object;
  bool perUser = false;
  bool locked = false;     // a connect, send or close reached a manager
  bool connected = false;  // a connect succeeded
};

// Gives null for an atom that is no object; holderOf accepts that null.
ScriptObject* objectOf(const ScriptAtom& atom) {
  return atom.kind() == kAtomObject ? objectOfAtom(atom) : nullptr;
}

// The kind test is what makes the cast valid: kConstruct sets this kind together with a
// LocalConnectionHolder, so no other code may give an object this kind with different data.
LocalConnectionHolder* holderOf(ScriptObject* object) {
  if (!object || object->kind() != kLocalConnectionObjectKind) return nullptr;
  return static_cast<LocalConnectionHolder*>(object->nativeData());
}

std::string textOf(ClassicCalls& calls, const ScriptAtom& value) {
  player::PlumoString text;
  calls.atomToPlumoString(value, text);
  return text.textOrEmpty();
}

// The atom is cleared before it is initialised, so it may hold an earlier value. The text is
// passed as a C string and therefore ends at its first zero byte.
void setText(ClassicPlayerServices& services, ScriptAtom& atom, const std::string& text, int32_t version) {
  ScriptAtom::setUndefined(atom);
  ScriptAtom::initStringFromText(atom, services, text.c_str(), version);
}

// What a receiver reads from the head of a message.
struct LocalConnectionHeader {
  std::string domain;
  std::string method;
  // Which layout the head had: 6 has the method right after the domain, 7 puts the two flags
  // between them, 8 adds sandbox and version, and 9 adds one more number before the method.
  int32_t format = 6;
  bool senderExact = false;
  bool senderHttps = true;
  // Formats 6 and 7 carry no sandbox. checkLocalConnectionAccess does not rely on this default for
  // them: it treats such a sender as remote when it needs a sandbox.
  int32_t senderSandbox = 1;
  int32_t senderVersion = 0;
  std::string senderPath;
  int32_t extra = 0;
};

// Reads values of a message one at a time; each read value is held until
// the next read.
class MessageReader {
 public:
  MessageReader(ClassicNatives& natives, AmfValueHost& amf, std::span<const uint8_t> bytes)
      : m_natives(natives), m_parser(bytes.data(), bytes.size(), amf, false) {}
  // False at the end of the bytes, on a refused value and on a failed buffer alike. The old value
  // is released first, so a caller must take what it needs, as with text(), before the next call.
  bool next() {
    ScriptAtom::setUndefined(m_value.atom);
    if (m_parser.buffer().remaining() == 0) return false;
    const int32_t marker = m_parser.readValue(m_value.atom, false);
    return marker != TCScriptVariableParser::kRefused && !m_parser.buffer().failed();
  }
  bool isString() const { return isStringKind(m_value.atom); }
  bool isBoolean() const { return m_value.atom.kind() == kAtomFalse; }
  bool isNumber() const { return m_value.atom.kind() == kAtomInteger || m_value.atom.kind() == kAtomNumber; }
  std::string text() { return textOf(m_natives.calls(), m_value.atom); }
  const ScriptAtom& value() const { return m_value.atom; }
  size_t remaining() { return m_parser.buffer().remaining(); }

 private:
  ClassicNatives& m_natives;
  TCScriptVariableParser m_parser;
  HeldAtom m_value;
};

// The head of the message: false when it does not parse.
bool parseLocalConnectionHeader(MessageReader& in, LocalConnectionHeader& header) {
  // The target name has to be a string but is not kept; the listener has its own copy of its name.
  if (!in.next() || !in.isString()) return false;
  if (!in.next() || !in.isString()) return false;
  header.domain = in.text();
  if (!in.next()) return false;
  // The type of the third value tells the layouts apart: a string is already the method (format
  // 6), anything else has to be the first of two flags.
  if (in.isString()) {
    header.format = 6;
    header.method = in.text();
    return true;
  }
  if (!in.isBoolean()) return false;
  header.senderExact = in.value().booleanValue();
  if (!in.next() || !in.isBoolean()) return false;
  header.senderHttps = in.value().booleanValue();
  if (!in.next()) return false;
  // After the flags a string is the method (format 7), while a number begins the sandbox and
  // version part.
  if (in.isString()) {
    header.format = 7;
    header.method = in.text();
    return true;
  }
  // Provisional: it becomes 9 below if a number, not a string, stands before the method.
  header.format = 8;
  if (!in.isNumber()) return false;
  const double sandbox = in.value().numberValue();
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined. A value of 3e9 gives 0, and so does NaN, which fails both comparisons.
  header.senderSandbox = sandbox >= -2147483648.0 && sandbox <= 2147483647.0 ? int32_t(sandbox) : 0;
  // The domain prefix outweighs the sandbox number in the message. This has to come before the
  // test for a file path below, which uses the final value.
  if (header.domain.compare(0, 4, "app#") == 0) header.senderSandbox = net::kLocalSandboxApplication;
  if (!in.next() || !in.isNumber()) return false;
  const double version = in.value().numberValue();
  // Outside 0 to 255 the version counts as 0 and the message is still accepted; 300 gives 0, for
  // example.
  header.senderVersion = version >= 0 && version <= 255 ? int32_t(version) : 0;
  // The path is present for this sandbox alone. The condition mirrors the one in writeMessage, and
  // the two must change together or the following values are read out of step.
  if (header.senderSandbox == net::kLocalSandboxLocalWithFile) {
    if (!in.next() || !in.isString()) return false;
    header.senderPath = in.text();
  }
  if (!in.next()) return false;
  if (!in.isString()) {
    header.format = 9;
    if (!in.isNumber()) return false;
    header.extra = int32_t(std::clamp(in.value().numberValue(), -2147483648.0, 2147483647.0));
    if (!in.next() || !in.isString()) return false;
  }
  // The reader now stands just behind the method name, which is where invoke picks up the
  // arguments.
  header.method = in.text();
  return true;
}

std::string receiverHost(player::SecurityContext* context) {
  return context ? player::reducedDomain(context->urlText(), true) : std::string();
}

// The receiving object's answer to the sender, with the refusals between
// local files and remote movies.
bool checkLocalConnectionAccess(ClassicNatives& natives, ScriptObject* receiver,
                                LocalConnectionHeader& header, net::LocalConnectionViolation& violation,
                                player::SecurityContext* context) {
  // A receiver without a context counts as remote, not exact, version 0 and with an empty URL.
  const bool receiverExact = context && context->usesExactDomain();
  const std::string receiverUrl = context ? context->urlText() : "";
  const int32_t receiverVersion = context ? context->version() : 0;
  const int32_t receiverSandbox = context ? context->sandboxType() : net::kLocalSandboxRemote;
  // "localhost" is the domain that localConnectionDomain gives to any file: URL.
  const bool localhost = header.domain == "localhost";
  const char* method = "allowDomain";
  bool strict = true;
  bool insecure = false;
  // When neither side asks for exact domains, the comparison is loose and strict is cleared. If
  // either side does, strict stays set and an https receiver also looks at how the sender was
  // loaded.
  if (!header.senderExact && !receiverExact) {
    // Writers send the exact domain for kinds above 1, so it is reduced here, with a scheme in
    // front because reducedDomain takes a URL. A format 6 domain was reduced by its sender, and
    // "localhost" is left alone.
    if (header.format > 6 && !localhost)
      header.domain = player::reducedDomain(("http://" + header.domain).c_str(), false);
    strict = false;
  } else if (startsWithIgnoreCase(receiverUrl, "https:")) {
    // A sender without https is insecure to an https receiver, except a localhost sender when the
    // receiver's version is 7 or lower. With version 7 and "localhost" the flag stays false; with
    // version 8 it is set.
    if (!header.senderHttps && !(receiverVersion <= 7 && localhost)) {
      insecure = true;
      if (receiverExact) method = "allowInsecureDomain";
    }
  }

  HeldAtom argument, answer;
  setText(natives.services(), argument.atom, header.domain, receiverVersion);
  // If the handler call reports true, its answer replaces the default rules further down,
  // including the insecure and strict refusals. The handler sees the domain as adjusted above.
  if (callObjectHandler(natives, receiver, method, argument.atom, answer.atom)) {
    const bool allowed = natives.calls().atomToBoolean(answer.atom);
    // Formats 6 and 7 name no sender sandbox, so the answer is final for them. For 8 and 9 a yes
    // can still be overruled by the sandbox pairs below.
    if (!allowed || header.format <= 7) return allowed;
    const int32_t sender = header.senderSandbox;
    using net::kLocalSandboxLocalWithFile, net::kLocalSandboxLocalWithNetwork, net::kLocalSandboxRemote;
    // These two pairs are refused without filling in the violation, unlike the file and remote
    // pairs that follow.
    if ((sender == kLocalSandboxLocalWithFile && receiverSandbox == kLocalSandboxLocalWithNetwork) ||
        (sender == kLocalSandboxLocalWithNetwork && receiverSandbox == kLocalSandboxLocalWithFile))
      return false;
    // The violation names the local file first and the remote host second. Here the sender is the
    // local side; in the next case the receiver is, so the values and versions swap places.
    if (sender == kLocalSandboxLocalWithFile && receiverSandbox == kLocalSandboxRemote) {
      violation = {true,  header.senderPath,    receiverHost(context),
                   false, header.senderVersion, receiverVersion};
      return false;
    }
    if (sender == kLocalSandboxRemote && receiverSandbox == kLocalSandboxLocalWithFile) {
      violation = {true, receiverUrl, header.domain, true, receiverVersion, header.senderVersion};
      return false;
    }
    return true;
  }
  // Default rules, for a receiver whose handler gave no answer. Their order matters, since each
  // return hides the ones after it.
  int32_t sender = header.senderSandbox;
  if (header.format <= 7) {
    // A localhost sender in format 6 or 7 is accepted before the insecure and strict tests are
    // reached.
    if (localhost) return true;
    sender = net::kLocalSandboxRemote;
  }
  if (insecure) return false;
  // Format 6 has no exact flag, so strict can only come from the receiver here, and the reduced
  // domain in the message cannot be compared exactly.
  if (strict && header.format == 6) return false;
  // A locally trusted sender is accepted whatever the receiver's sandbox is; any other has to
  // match it.
  if (header.format > 7 && sender == net::kLocalSandboxLocalTrusted) return true;
  if (sender != receiverSandbox) return false;
  // Equal local sandboxes suffice. Only remote pairs go on to compare domains.
  if (sender != net::kLocalSandboxRemote) return true;
  // The receiver's domain is built with the same strictness as the sender's, so that both sides
  // are reduced or both exact. A receiver without a domain matches nobody.
  const std::optional<std::string> own = localConnectionDomain(context, strict);
  return own && net::CoreLcdAccessor::sameName(*own, header.domain);
}

// A listening classic object.
class ClassicLocalConnection final : public net::LocalConnection {
 public:
  // The sandbox is copied now so that sandboxType() still has an answer once the object is gone;
  // registrantSandbox() asks the live object and falls back on this copy.
  ClassicLocalConnection(ClassicNatives& natives, ClassicLocalConnections& service, ObjectCell object,
                         std::string name)
      : m_natives(natives), m_service(service), m_object(std::move(object)), m_name(std::move(name)) {
    player::SecurityContext* context = *m_object ? (*m_object)->securityContext() : nullptr;
    m_sandbox = context ? context->sandboxType() : net::kLocalSandboxRemote;
  }
  const void* scriptObject() const override { return *m_object; }
  const std::string& name() const override { return m_name; }
  char kind() const override { return net::kClassicReceiverKind; }
  int32_t sandboxType() const override { return m_sandbox; }
  int32_t registrantSandbox() const override {
    player::SecurityContext* context = *m_object ? (*m_object)->securityContext() : nullptr;
    return context ? context->sandboxType() : m_sandbox;
  }

  // The object is held for the whole delivery, since the handlers it runs could drop the last
  // other reference. The receiver's context becomes current before parsing, so both the access
  // handler and the called method run as the receiver and not as whoever was running before.
  void deliver(std::span<const uint8_t> message, net::LocalConnectionViolation& violation) override {
    ScriptObject* object = *m_object;
    if (!object) return;
    HeldAtom pin;
    ScriptAtom::setObject(pin.atom, object, m_natives.services());
    player::SecurityContext* context = object->securityContext();
    CurrentContextScope scope(m_natives.services());
    m_natives.services().setCurrentSecurityContext(context);
    MessageReader in(m_natives, m_service.amfHost(), message);
    LocalConnectionHeader header;
    if (!parseLocalConnectionHeader(in, header)) return;
    if (!checkLocalConnectionAccess(m_natives, object, header, violation, context)) return;
    invoke(object, header.method, in);
  }

 private:
  // The remaining values go on the classic stack in message order, so the
  // sender's first argument ends on top.
  void invoke(ScriptObject* object, const std::string& method, MessageReader& in) {
    ActionScriptStack& stack = m_natives.calls().names().stack();
    int32_t count = 0;
    // Stops at the end or at the first value that cannot be read; the values before it are still
    // passed. For send(name, method, a, b) the message holds b then a, so count is 2 and a lies on
    // top.
    while (in.remaining() > 0 && in.next()) {
      stack.push(in.value());
      ++count;
    }
    m_natives.calls().callEventHandler(object, nullptr, method.c_str(), count, false, nullptr, 0, false);
    // Takes one value off after the call; the size test keeps this from popping an empty stack.
    if (stack.size() > 0) stack.pop();
  }

  ClassicNatives& m_natives;
  ClassicLocalConnections& m_service;
  ObjectCell m_object;
  std::string m_name;
  int32_t m_sandbox;
};

// A sent message waiting in the manager's queue.
class ClassicQueuedMessage final : public net::MsgQueueItem {
 public:
  // Version and sandbox are copied at send time and the context pointer is not kept, because the
  // message may wait in the queue after the sender is gone.
  ClassicQueuedMessage(ClassicNatives& natives, ObjectCell sender, std::vector<uint8_t> bytes,
                       int32_t expectedKind, player::SecurityContext* context)
      : m_natives(natives),
        m_sender(std::move(sender)),
        m_bytes(std::move(bytes)),
        m_expectedKind(expectedKind),
        m_version(context ? context->version() : 0),
        m_sandbox(context ? context->sandboxType() : net::kLocalSandboxRemote) {}
  std::span<const uint8_t> data() const override { return m_bytes; }
  int32_t expectedKind() const override { return m_expectedKind; }
  int32_t senderVersion() const override { return m_version; }
  int32_t senderSandbox() const override { return m_sandbox; }
  // Nothing is reported once the sender is gone. Otherwise "onStatus" gets a new object whose
  // "level" is "status" or "error", and runs under the sender's own context.
  void reportStatus(bool ok) override {
    ScriptObject* object = *m_sender;
    if (!object) return;
    ClassicPlayerServices& services = m_natives.services();
    HeldAtom pin, info, level, result;
    ScriptAtom::setObject(pin.atom, object, services);
    CurrentContextScope scope(services);
    services.setCurrentSecurityContext(object->securityContext());
    ScriptObject* status = newScriptObject(services, 0);
    if (!status) return;
    ScriptAtom::setObject(info.atom, status, services);
    m_natives.setInstanceOfGlobalClass(status, "Object", false);
    setText(services, level.atom, ok ? "status" : "error", services.codeVersion());
    status->setVariableNamed("level", level.atom, 0);
    callObjectHandler(m_natives, object, "onStatus", info.atom, result.atom);
  }

 private:
  ClassicNatives& m_natives;
  ObjectCell m_sender;
  std::vector<uint8_t> m_bytes;
  int32_t m_expectedKind;
  int32_t m_version;
  int32_t m_sandbox;
};

// The object is being destroyed, perhaps by the collector's own teardown
// once the player's classic side is gone: it touches nothing but its own
// record. Its connection and queued messages see the object gone, and the
// manager's next sweep (a poll, or a connect that found no room)
// unregisters the connection.
void localConnectionFinalizer(ScriptObject*, void* data) {
  auto* holder = static_cast<LocalConnectionHolder*>(data);
  if (!holder) return;
  *holder->object = nullptr;
  // Only the holder is freed. The cell, now holding null, lives on while a connection or queued
  // message shares it.
  delete holder;
}

void setBooleanResult(ClassicNativeCall* call, bool value) {
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::setBoolean(call->result, value ? 1 : 0);
}

// Values of other types are not converted: a number as name or method gives nullopt, and the
// caller refuses. Callers check argc first.
std::optional<std::string> stringArgument(ClassicNativeCall* call, int32_t i) {
  const ScriptAtom& value = call->arg(i);
  if (!isStringKind(value)) return std::nullopt;
  return textOf(call->player->calls(), value);
}

void connect(ClassicNativeCall* call, ClassicLocalConnections& service, ScriptObject* object,
             LocalConnectionHolder& holder) {
  // False is set first, so that each early return below already has its answer; only the lack of a
  // manager turns it into undefined.
  setBooleanResult(call, false);
  if (call->argc < 1 || service.networkingNone()) return;
  const std::optional<std::string> name = stringArgument(call, 0);
  // A colon separates domain and name in a full name, so a listener may not supply one itself and
  // thereby claim another domain.
  if (!name || name->empty() || name->find(':') != std::string::npos) return;
  std::string full = *name;
  // A leading underscore keeps the name free of any domain. Otherwise "chat" connected from a
  // file: URL becomes "localhost:chat".
  if (full[0] != '_') {
    const std::optional<std::string> domain = localConnectionDomain(object->securityContext(), false);
    if (!domain) return;
    full = *domain + ":" + full;
  }
  std::unique_ptr<net::LocalConnection> connection =
      std::make_unique<ClassicLocalConnection>(*call->player, service, holder.object, full);
  net::LocalConnectionManager* manager = service.manager(holder.perUser, true);
  if (!manager) {
    ScriptAtom::setUndefined(call->result);
    return;
  }
  // Set before the attempt, so even a failed connect fixes the perUser choice.
  holder.locked = true;
  const bool connected = manager->connect(connection);
  if (connected) holder.connected = true;
  setBooleanResult(call, connected);
}

// The message's values in the layout of the receiver's kind.
std::vector<uint8_t> writeMessage(ClassicNativeCall* call, ClassicLocalConnections& service,
                                  player::SecurityContext* context, const std::string& target,
                                  const std::string& method, int32_t kind) {
  ClassicPlayerServices& services = call->player->services();
  // The kind decides which values are written, and parseLocalConnectionHeader recovers it from
  // their types: kind 1 is read as format 6, 2 as 7, 3 as 8 and anything higher as 9. For kind 2
  // the values are two strings, two booleans and the method, so the string after the flags marks
  // format 7.
  TCScriptVariableParser writer(service.amfHost(), false);
  const int32_t version = services.codeVersion();
  auto writeText = [&](const std::string& text) {
    HeldAtom v;
    setText(services, v.atom, text, version);
    writer.writeValue(v.atom, false);
  };
  auto writeNumber = [&](double number) {
    HeldAtom v;
    ScriptAtom::setNumber(v.atom, number, services);
    writer.writeValue(v.atom, false);
  };
  auto writeBoolean = [&](bool b) {
    HeldAtom v;
    ScriptAtom::setBoolean(v.atom, b ? 1 : 0);
    writer.writeValue(v.atom, false);
  };
  writeText(target);
  // Without a domain an empty string is still written, because the reader finds each value by its
  // position.
  writeText(localConnectionDomain(context, kind > 1).value_or(""));
  const int32_t sandbox = context ? context->sandboxType() : net::kLocalSandboxRemote;
  if (kind > 1) {
    // A sender without a context is marked exact and https.
    writeBoolean(!context || context->usesExactDomain());
    writeBoolean(!context || startsWithIgnoreCase(context->urlText(), "https:"));
  }
  if (kind >= 3) {
    writeNumber(sandbox);
    writeNumber(context ? context->version() : 0);
    if (sandbox == net::kLocalSandboxLocalWithFile) writeText(service.filePath(context));
  }
  if (kind > 3) writeNumber(0);
  writeText(method);
  // Arguments 0 and 1 are the connection name and the method. With argc 4 this writes argv[3],
  // then argv[2]; with argc 2 it writes nothing.
  for (int32_t i = call->argc - 1; i >= 2; --i) {
    ScriptAtom copy;
    ScriptAtom::assign(copy, call->argv[i]);
    writer.writeValue(copy, false);
    // The copy is a bare atom, not a HeldAtom, so it is released by hand on each pass.
    ScriptAtom::setUndefined(copy);
  }
  const TCBuffer& out = writer.buffer();
  // An empty result tells send that the values could not be written; a good message has at least
  // its target and domain.
  if (out.failed()) return {};
  return std::vector<uint8_t>(out.data(), out.data() + out.position());
}

void send(ClassicNativeCall* call, ClassicLocalConnections& service, ScriptObject* object,
          LocalConnectionHolder& holder) {
  setBooleanResult(call, false);
  if (call->argc < 2 || service.networkingNone()) return;
  const std::optional<std::string> name = stringArgument(call, 0);
  const std::optional<std::string> method = stringArgument(call, 1);
  // A method that is no string skips this loop and is refused by the combined test below.
  if (method)
    for (const char* reserved : kReservedMethods)
      if (net::CoreLcdAccessor::sameName(*method, reserved)) return;
  player::SecurityContext* context = object->securityContext();
  const std::optional<std::string> domain = localConnectionDomain(context, false);
  if (!name || name->empty() || !method || method->empty() || !domain || domain->empty()) return;
  // Unlike connect, send accepts a colon: "example.com:chat" reaches a listener of another domain
  // unchanged, while plain "chat" gets the sender's own domain in front.
  const bool unchanged = (*name)[0] == '_' || name->find(':') != std::string::npos;
  const std::string target = unchanged ? *name : *domain + ":" + *name;
  net::LocalConnectionManager* manager = service.manager(holder.perUser, true);
  if (!manager) {
    ScriptAtom::setUndefined(call->result);
    return;
  }
  holder.locked = true;
  const int32_t sandbox = context ? context->sandboxType() : net::kLocalSandboxRemote;
  // The kind has to be known before the message is written, as it selects the layout; it is also
  // stored with the message as its expected kind.
  const int32_t kind = manager->lookupReceiverKind(target, sandbox);
  std::vector<uint8_t> message = writeMessage(call, service, context, target, *method, kind);
  // A message that failed to write or exceeds the capacity is not queued. The result stays false
  // and no "onStatus" follows from here.
  if (message.empty() || message.size() > net::kLocalMessageCapacity) return;
  manager->enqueue(std::make_unique<ClassicQueuedMessage>(*call->player, holder.object, std::move(message),
                                                          kind, context));
  // True means queued, not delivered; the outcome arrives later through reportStatus.
  setBooleanResult(call, true);
}

}  // namespace

// Declared outside the unnamed namespace so that localConnectionNatives can call it ahead of its
// definition.
void runNatives(ClassicNativeCall* call);

}  // namespace localconn

// Any file: URL gives "localhost", whatever exact says. No context or an empty domain gives
// nullopt, which connect and send treat as a refusal, while writeMessage and the domain query turn
// it into an empty string.
std::optional<std::string> localConnectionDomain(player::SecurityContext* context, bool exact) {
  if (!context) return std::nullopt;
  const std::string_view url = context->urlText();
  if (localconn::startsWithIgnoreCase(url, "file:")) return std::string("localhost");
  std::string domain = player::reducedDomain(context->urlText(), exact);
  if (domain.empty()) return std::nullopt;
  return domain;
}

void localConnectionNatives(ClassicNativeCall* call) { localconn::runNatives(call); }

namespace localconn {

void runNatives(ClassicNativeCall* call) {
  ScriptObject* object = objectOf(call->thisValue);
  if (!object) return;
  if (call->methodIndex == kConstruct) {
    // Only a new plain object: another kind's native data stays its own.
    if (!call->isConstructing || object->kind() != kPlainObjectKind) return;
    auto* holder = new LocalConnectionHolder;
    holder->object = std::make_shared<ScriptObject*>(object);
    // From here the object owns the holder through the finalizer, and holderOf recognises it by
    // its new kind.
    object->replaceNativeData(kLocalConnectionObjectKind, holder, &localConnectionFinalizer);
    return;
  }
  LocalConnectionHolder* holder = holderOf(object);
  // A call on an object that was not constructed as a connection leaves the result untouched.
  if (!holder) return;
  // This may be null. Connect, send and close then answer false, while the domain and perUser
  // calls still work.
  ClassicLocalConnections* service = call->player->host().localConnections();
  switch (call->methodIndex) {
    case kConnect:
      if (service) connect(call, *service, object, *holder);
      else setBooleanResult(call, false);
      return;
    case kSend:
      if (service) send(call, *service, object, *holder);
      else setBooleanResult(call, false);
      return;
    case kClose: {
      setBooleanResult(call, false);
      net::LocalConnectionManager* manager = service ? service->manager(holder->perUser, true) : nullptr;
      if (!manager) return;
      holder->locked = true;
      // Closing goes by object, not by name, and asks the manager that perUser selects. The holder
      // is locked even if nothing was connected.
      setBooleanResult(call, manager->close(object));
      return;
    }
    case kDomain: {
      player::SecurityContext* context = object->securityContext();
      const std::optional<std::string> domain =
          localConnectionDomain(context, context && context->usesExactDomain());
      ClassicPlayerServices& services = call->player->services();
      setText(services, call->result, domain.value_or(""), services.codeVersion());
      return;
    }
    case kGetIsPerUser:
      setBooleanResult(call, holder->perUser);
      return;
    case kSetIsPerUser: {
      if (call->argc < 1) return;
      const bool value = call->player->calls().atomToBoolean(call->arg(0));
      // Setting the current value again returns before the lock test, so it gives no warning.
      if (value == holder->perUser) return;
      // Once a manager has been used the choice is fixed. If perUser could change after a connect,
      // close would ask a different manager from the one holding the listener.
      if (holder->locked) {
        if (service) service->warnPerUserLocked();
        return;
      }
      holder->perUser = value;
      return;
    }
    default:
      return;
  }
}

}  // namespace localconn
}  // namespace classic
