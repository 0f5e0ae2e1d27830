// The classic NetStream natives (id 2101, see StreamNatives.h): the
// receiver rule, construction with the peer id, the accessors installed
// once per prototype, the getters and setters, close, send, the info
// object and remote calls. The object's native data is a
// ClassicStreamObject, the stream's client: it delivers the stream's
// status to the object's "onStatus".
//
// Invariant: the object owns its ClassicStreamObject, which owns the
// stream; the object's death destroys the stream (which leaves its
// connection), and a stream the connection destroyed first tells the view
// through clearNativeBinding, so neither ever reaches the other dead.
#include "classic/natives/StreamNatives.h"
#include "classic/natives/VideoNatives.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/natives/StreamTimelineAudio.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptObject.h"
#include "net/media/stream/StreamMethods.h"
#include "vm/core/values/AtomConversions.h"

namespace classic {
namespace {

using net::NetStream;

// The accessors' native data: 1000 + 2i for the getter of the i-th
// accessor of the method list, one more for its setter (which does
// nothing).
constexpr int32_t kAccessorDataBase = 1000;

ScriptObject* objectOf(const ScriptAtom& atom) {
  return atom.kind() == kAtomObject ? objectOfAtom(atom) : nullptr;
}

bool isNumber(const ScriptAtom& atom) { return atom.kind() == kAtomInteger || atom.kind() == kAtomNumber; }

std::string atomText(ClassicCalls& calls, const ScriptAtom& value) {
  player::PlumoString text;
  calls.atomToPlumoString(value, text);
  return text.textOrEmpty();
}

// The accessor names, zero-separated and ended by an empty name, in the
// method list's order.
const char* accessorNames() {
  static const std::string names = [] {
    std::string all;
    for (const net::StreamMethodRow& row : net::kStreamMethodRows)
      if (row.classicAccessor) all.append(row.classicAccessor).push_back('\0');
    return all;
  }();
  return names.c_str();
}

int32_t accessorMethod(int32_t data) {
  const int32_t offset = data - kAccessorDataBase;
  if (offset < 0 || (offset & 1)) return -1;
  int32_t i = offset / 2;
  for (const net::StreamMethodRow& row : net::kStreamMethodRows)
    if (row.classicAccessor && i-- == 0) return row.number;
  return -1;
}

class ClassicStreamObject final : public net::StreamClient {
 public:
  ClassicStreamObject(ClassicNatives& natives, ScriptObject* object) : m_natives(natives), m_object(object) {}
  ~ClassicStreamObject() override {
    // The timelines leave the stream's consumers while it is whole.
    m_timelineAudio.reset();
    if (NetStream* stream = std::exchange(m_stream, nullptr)) {
      stream->setClient(nullptr);
      releaseClassicVideos(*stream);
      delete stream;
    }
  }

  static void release(ScriptObject*, void* data) { delete static_cast<ClassicStreamObject*>(data); }

  NetStream* stream() const { return m_stream; }
  void setStream(NetStream* stream) { m_stream = stream; }
  // The timelines the stream's unbuffered audio feeds, made on first use
  // (null without a stream).
  StreamTimelineAudio* timelineAudio() {
    if (!m_timelineAudio && m_stream)
      m_timelineAudio = std::make_unique<StreamTimelineAudio>(m_natives.streamAudioLists(), *m_stream);
    return m_timelineAudio.get();
  }

  // --- net::StreamClient ---
  StatusHandled deliverStatus(const net::StatusEvent& event) override {
    StatusHandled handled;
    ClassicPlayerServices& services = m_natives.services();
    HeldAtom self, info;
    ScriptAtom::setObject(self.atom, m_object, services);
    ScriptObject* object = newScriptObject(services, 0);
    if (!object) return handled;
    ScriptAtom::setObject(info.atom, object, services);
    m_natives.setInstanceOfGlobalClass(object, "Object", false);
    setText(object, "code", event.code);
    setText(object, "level", event.level);
    if (!event.fieldText.empty()) setText(object, event.field, event.fieldText);
    if (!event.description.empty()) setText(object, "description", event.description);
    return callOnStatus(info.atom);
  }
  // The stream is going (it is whole still): its timelines and videos
  // leave it first.
  void clearNativeBinding() override {
    m_timelineAudio.reset();
    if (m_stream) releaseClassicVideos(*m_stream);
    m_stream = nullptr;
  }
  player::SecurityContext* securityContext() override { return m_object->securityContext(); }
  std::unique_ptr<net::CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                                   int32_t maxValues) override {
    AmfValueHost* amf = amfHost();
    return amf ? decodeClassicValues(m_natives, *amf, data, length, maxValues) : nullptr;
  }
  void deliverStatusInfo(const net::CommandValues& values, int32_t index) override {
    if (const ScriptAtom* info = classicValueAt(values, index)) callOnStatus(*info);
  }
  bool invokeCommandHandler(std::string_view name, const net::CommandValues& values, int32_t first,
                            TCBuffer* answer) override {
    AmfValueHost* amf = amfHost();
    return amf && invokeClassicHandler(m_natives, *amf, m_object, name, values, first, answer);
  }
  // A value written in AMF0 as this view decodes them (nothing without
  // the player's AMF host).
  void writeValue(const ScriptAtom& value, TCBuffer& out) {
    AmfValueHost* amf = amfHost();
    if (!amf) return;
    TCScriptVariableParser writer(*amf, false);
    HeldAtom copy;
    ScriptAtom::assign(copy.atom, value);
    writer.writeValue(copy.atom, true);
    out.writeBytes(writer.buffer().data(), writer.buffer().position());
  }

 private:
  AmfValueHost* amfHost() {
    ClassicMediaConnections* media = m_natives.host().mediaConnections();
    return media ? &media->amfHost() : nullptr;
  }
  // The object's "onStatus" with the information object.
  StatusHandled callOnStatus(const ScriptAtom& info) {
    StatusHandled handled;
    HeldAtom self, handler, result;
    ScriptAtom::setObject(self.atom, m_object, m_natives.services());
    if (!m_natives.calls().getVariableNamed(m_object, "onStatus", handler.atom, 0, nullptr)) return handled;
    ScriptObject* function = objectOf(handler.atom);
    if (!function) return handled;
    m_natives.calls().callFunction(function, m_object, std::span<const ScriptAtom>(&info, 1), result.atom,
                                   false);
    handled.ran = true;
    handled.returnedTrue = result.atom.kind() == kAtomFalse && result.atom.booleanValue();
    return handled;
  }
  void setText(ScriptObject* object, std::string_view name, std::string_view text) {
    ClassicPlayerServices& services = m_natives.services();
    HeldAtom value;
    ScriptAtom::initStringFromText(value.atom, services, std::string(text).c_str(), services.codeVersion());
    object->setVariableNamed(std::string(name).c_str(), value.atom, 0);
  }

  ClassicNatives& m_natives;
  ScriptObject* m_object;
  NetStream* m_stream = nullptr;
  std::unique_ptr<StreamTimelineAudio> m_timelineAudio;
};

ClassicStreamObject* streamView(ScriptObject* object) {
  if (!object || object->kind() != kNetStreamObjectKind) return nullptr;
  return static_cast<ClassicStreamObject*>(object->nativeData());
}

// The call as the methods read it: the receiver and the arguments after
// it.
struct StreamCall {
  ClassicNativeCall* call;
  ScriptObject* object;
  int32_t first;  // the index of argument 0
  const ScriptAtom& arg(int32_t i) const { return call->arg(first + i); }
  int32_t count() const { return call->argc > first ? call->argc - first : 0; }
};

// The peer id's kinds of stream; any other text names a peer-to-peer
// stream by its group specifier.
void applyPeerId(NetStream& stream, const std::string& peerId) {
  if (peerId == "connectToJXM" || peerId == "LocalPublisher") return;
  if (peerId == "directConnections") {
    stream.setDirectPublish(true);
    stream.setStreamId(net::NetConnection::kDirectPublishStreamId);
    return;
  }
  stream.setGroupSpecifier(peerId);
  net::NetConnection* connection = stream.connection();
  if (!connection) return;
  stream.setStreamId(connection->takeFreePeerStreamId());
  if (!stream.groupSpecifierValid()) return;
  // The player's host hook may reject a group stream; one it takes has no
  // group link until the groups make one, so it cannot connect yet.
  if (stream.rejectedByGroupGate()) {
    connection->queueStatusEvent("NetStream.Connect.Rejected", "error", &stream);
    return;
  }
  connection->queueStatusEvent("NetStream.Connect.Failed", "error", &stream);
}

// A script stream's construction carries the script object the stream
// reports to in its first argument (a NetStreamPlus is made for it); a
// classic movie's has none.
net::StreamScriptPeer* scriptPeerOf(const StreamCall& in) {
  if (in.first < 2) return nullptr;
  ScriptObject* carrier = objectOf(in.call->arg(0));
  if (!carrier || carrier->kind() != kStreamScriptPeerKind) return nullptr;
  return static_cast<net::StreamScriptPeer*>(carrier->nativeData());
}

void construct(const StreamCall& in, ClassicMediaStreams& streams) {
  ClassicNatives& natives = *in.call->player;
  ScriptObject* object = in.object;
  ScriptObject* connectionObject = objectOf(in.arg(0));
  net::NetConnection* connection = classicCoreConnection(connectionObject);
  if (!object || !connection || streamView(object)) return;
  NetStream* stream =
      NetStream::create(connection, streams.streamEnvironment(object, in.call->timeline), scriptPeerOf(in));
  if (!stream) return;
  auto* view = new ClassicStreamObject(natives, object);
  view->setStream(stream);
  stream->setClient(view);
  object->replaceNativeData(kNetStreamObjectKind, view, &ClassicStreamObject::release);
  if (isStringKind(in.arg(1))) applyPeerId(*stream, atomText(natives.calls(), in.arg(1)));
  object->addNativeAccessorList(accessorNames(), &netStreamPropertyAccessor, kAccessorDataBase);
}

void setNumberResult(ClassicNativeCall* call, double value) {
  ScriptAtom::setNumber(call->result, value, call->player->services());
}

void setTextResult(ClassicNativeCall* call, const std::string& text) {
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::initStringFromText(call->result, services, text.c_str(), services.codeVersion());
}

// The getters' answers without a native stream: 0 for the figures, false
// for the in-buffer seek, undefined for the rest.
void answerWithoutStream(ClassicNativeCall* call, int32_t method) {
  switch (method) {
    case net::kGetTime:
    case net::kGetCurrentFps:
    case net::kGetBytesLoaded:
    case net::kGetBytesTotal:
    case net::kGetTotalFrames:
    case net::kGetVideoCodecID:
    case net::kGetAudioCodecID:
    case net::kGetMaxPauseBufferTime:
    case net::kGetBufferTimeMax:
    case net::kGetBackBufferTime:
    case net::kGetBackBufferLength:
      return setNumberResult(call, 0);
    case net::kGetInBufferSeek:
      return ScriptAtom::setBoolean(call->result, 0);
    default:
      return;
  }
}

void makeInfoObject(ClassicNativeCall* call, NetStream* stream) {
  ClassicNatives& natives = *call->player;
  ScriptObject* info = newScriptObject(natives.services(), 0);
  if (!info) return;
  ScriptAtom::setObject(call->result, info, natives.services());
  natives.setInstanceOfGlobalClass(info, "Object", false);
  std::array<double, 20> figures{};
  if (stream) figures = stream->infoFigures();
  static_assert(net::kStreamInfoCount == 20);
  for (int32_t i = 0; i < net::kStreamInfoCount; ++i)
    info->setNumberNamed(net::kStreamInfoNames[i], figures[i]);
}

// The arguments from `from` on as AMF0 script values.
void writeArguments(const StreamCall& in, int32_t from, TCBuffer& out) {
  ClassicMediaConnections* media = in.call->player->host().mediaConnections();
  if (!media) return;
  for (int32_t i = from; i < in.count(); ++i) {
    TCScriptVariableParser writer(media->amfHost(), false);
    HeldAtom copy;
    ScriptAtom::assign(copy.atom, in.arg(i));
    writer.writeValue(copy.atom, true);
    out.writeBytes(writer.buffer().data(), writer.buffer().position());
  }
}

// A stream call's arguments as the stream reads them: the record's own
// values (0 the receiver, 1 the name, 2 the responder, 3 on the
// parameters), not owned.
class ClassicCallArguments final : public net::StreamCallArguments {
 public:
  ClassicCallArguments(ClassicNatives& natives, std::span<const ScriptAtom> values)
      : m_natives(natives), m_values(values) {}

  int32_t count() const override { return int32_t(m_values.size()); }
  std::optional<std::string> text(int32_t i) const override {
    const ScriptAtom* v = at(i);
    if (!v || !isStringKind(*v)) return std::nullopt;
    return atomText(m_natives.calls(), *v);
  }
  std::optional<double> number(int32_t i) const override {
    const ScriptAtom* v = at(i);
    if (!v || !isNumber(*v)) return std::nullopt;
    return v->numberValue();
  }
  std::optional<bool> boolean(int32_t i) const override {
    const ScriptAtom* v = at(i);
    if (!v || v->kind() != kAtomFalse) return std::nullopt;
    return v->booleanValue();
  }
  bool isObject(int32_t i) const override { return at(i) && objectOf(*at(i)); }
  bool isUndefined(int32_t i) const override { return !at(i) || at(i)->kind() == kAtomUndefined; }
  std::optional<std::string> textProperty(int32_t i, std::string_view name) const override {
    HeldAtom value;
    if (!property(i, name, value.atom) || !isStringKind(value.atom)) return std::nullopt;
    return atomText(m_natives.calls(), value.atom);
  }
  std::optional<double> numberProperty(int32_t i, std::string_view name) const override {
    HeldAtom value;
    if (!property(i, name, value.atom) || !isNumber(value.atom)) return std::nullopt;
    return value.atom.numberValue();
  }
  void setNumberProperty(int32_t i, std::string_view name, double value) override {
    if (ScriptObject* object = isObject(i) ? objectOf(*at(i)) : nullptr)
      object->setNumberNamed(std::string(name).c_str(), value);
  }
  void writeValue(TCBuffer& out, int32_t i) const override {
    ClassicMediaConnections* media = m_natives.host().mediaConnections();
    const ScriptAtom* v = at(i);
    if (!media || !v) return net::writeAmfUndefined(out);
    TCScriptVariableParser writer(media->amfHost(), false);
    HeldAtom copy;
    ScriptAtom::assign(copy.atom, *v);
    writer.writeValue(copy.atom, true);
    out.writeBytes(writer.buffer().data(), writer.buffer().position());
  }

 private:
  const ScriptAtom* at(int32_t i) const { return i >= 0 && i < count() ? &m_values[size_t(i)] : nullptr; }
  bool property(int32_t i, std::string_view name, ScriptAtom& out) const {
    ScriptObject* object = isObject(i) ? objectOf(*at(i)) : nullptr;
    return object && m_natives.calls().getVariableNamed(object, std::string(name).c_str(), out, 0, nullptr);
  }

  ClassicNatives& m_natives;
  std::span<const ScriptAtom> m_values;
};

// A rewritten call's parameter as a script value (owned).
void setCallValue(ClassicNatives& natives, ScriptAtom& out, const net::StreamCallValue& value) {
  ClassicPlayerServices& services = natives.services();
  switch (value.kind) {
    case net::StreamCallValue::kBoolean:
      return ScriptAtom::setBoolean(out, value.boolean ? 1 : 0);
    case net::StreamCallValue::kNumber:
      return ScriptAtom::setNumber(out, value.number, services);
    case net::StreamCallValue::kText:
      return ScriptAtom::initStringFromText(out, services, value.text.c_str(), services.codeVersion());
    case net::StreamCallValue::kUndefined:
      return ScriptAtom::setUndefined(out);
  }
}

// A remote call (the record: receiver, name, responder, parameters): the
// stream looks at it first, and what it did not take goes to the server.
void remoteCall(ClassicNativeCall* call, std::span<const ScriptAtom> record, NetStream& stream) {
  if (record.size() < 2) return;
  ClassicNatives& natives = *call->player;
  const std::string name = atomText(natives.calls(), record[1]);
  ClassicCallArguments arguments(natives, record);
  net::StreamCallOutcome outcome = stream.interceptCall(name, arguments);
  if (outcome.kind == net::StreamCallOutcome::kDone) {
    if (outcome.result) ScriptAtom::setBoolean(call->result, *outcome.result ? 1 : 0);
    return;
  }
  if (outcome.kind == net::StreamCallOutcome::kRewritten) {
    // The same stream, "play", no responder, the new parameters.
    HeldAtomArray values(call->player->services().gc(), 3 + outcome.parameters.size());
    ScriptAtom::assign(values[0], record[0]);
    setCallValue(natives, values[1], net::StreamCallValue::ofText("play"));
    for (size_t i = 0; i < outcome.parameters.size(); ++i)
      setCallValue(natives, values[3 + i], outcome.parameters[i]);
    return remoteCall(call, values.atoms(), stream);
  }
  std::function<net::ResponderRecord*(int32_t)> makeResponder;
  if (arguments.isObject(2))
    makeResponder = [&](int32_t id) { return newClassicResponder(natives, record[2], id); };
  stream.sendRemoteCall(name, false, makeResponder, [&](TCBuffer& out) {
    for (int32_t i = 3; i < arguments.count(); ++i) arguments.writeValue(out, i);
  });
}

void runMethod(const StreamCall& in, NetStream& stream, int32_t method) {
  ClassicNativeCall* call = in.call;
  ClassicCalls& calls = call->player->calls();
  const auto seconds = [](uint32_t milliseconds) { return double(milliseconds) / 1000.0; };
  switch (method) {
    case net::kClose:
      return stream.closeFromScript();
    case net::kSend:
      if (!stream.maySendData() || in.count() < 1) return;
      return stream.sendDataMessage(false, [&](TCBuffer& out) { writeArguments(in, 0, out); });
    case net::kSetBufferTime:
      return stream.setBufferTimeFromScript(calls.atomToNumber(in.arg(0)));
    case net::kGetCheckPolicyFile:
      return ScriptAtom::setBoolean(call->result, stream.fields().scriptFlag ? 1 : 0);
    case net::kSetCheckPolicyFile:
      stream.fields().scriptFlag = calls.atomToBoolean(in.arg(0));
      return;
    case net::kStreamIdAssigned:
      if (isNumber(in.arg(0))) stream.assignServerStreamId(velmora::doubleToUint32(in.arg(0).numberValue()));
      return;
    case net::kCall:
      return remoteCall(call, std::span<const ScriptAtom>(call->argv, size_t(std::max(call->argc, 0))),
                        stream);
    case net::kGetTime:
      return setNumberResult(call, stream.time().seconds());
    case net::kGetCurrentFps:
      return setNumberResult(call, stream.statistics().currentFrameRate());
    case net::kGetBufferTime:
      return setNumberResult(call, seconds(stream.buffering().bufferTimeMilliseconds()));
    case net::kGetBufferLength:
      return setNumberResult(call, seconds(stream.playbackBuffer().bufferLength()));
    case net::kGetLiveDelay:
      return setNumberResult(call, seconds(stream.buffering().liveDelayMs()));
    case net::kGetBytesLoaded:
    case net::kGetBytesTotal: {
      // The file's lengths as its reader knows them (an unknown total is 0).
      const player::FileStream* file = stream.fileStream();
      const int64_t bytes = !file                            ? 0
                            : method == net::kGetBytesLoaded ? file->availableLength()
                                                             : file->expectedLength();
      return setNumberResult(call, double(std::max<int64_t>(bytes, 0)));
    }
    case net::kGetTotalFrames:
      return setNumberResult(call, stream.statistics().frameCounter());
    case net::kGetVideoCodecID:
      return setNumberResult(call, stream.fields().lastVideoCodec);
    case net::kGetAudioCodecID:
      return setNumberResult(call, stream.fields().lastAudioCodec);
    case net::kGetFarID:
      return setTextResult(call, stream.groupSpecifier());
    case net::kGetNearNonce:
      return setTextResult(call, stream.fields().streamNames[2]);
    case net::kGetFarNonce:
      return setTextResult(call, stream.fields().streamNames[3]);
    case net::kGetInfo:
      return makeInfoObject(call, &stream);
    case net::kGetMaxPauseBufferTime:
      return setNumberResult(call, seconds(stream.buffering().maximumBufferTime()));
    case net::kSetMaxPauseBufferTime:
      return stream.buffering().setMaximumBufferTime(
          net::streamMillisecondsFromSeconds(calls.atomToNumber(in.arg(0))));
    case net::kGetBufferTimeMax:
      return setNumberResult(call, seconds(stream.liveDelayTarget()));
    case net::kSetBufferTimeMax:
      return stream.buffering().setLiveDelayTarget(
          net::streamMillisecondsFromSeconds(calls.atomToNumber(in.arg(0))));
    case net::kGetBackBufferTime:
      return setNumberResult(call, seconds(stream.buffering().historyWindow()));
    case net::kSetBackBufferTime:
      return stream.buffering().setHistoryWindow(
          net::streamMillisecondsFromSeconds(calls.atomToNumber(in.arg(0))));
    case net::kGetBackBufferLength:
      return setNumberResult(call, seconds(uint32_t(stream.buffering().backBufferSpan())));
    case net::kAttach:
      if (net::NetConnection* other = classicCoreConnection(objectOf(in.arg(0))))
        stream.moveToConnection(*other);
      return;
    case net::kStep:
      return stream.videoPassState().stepFrames(calls.atomToInt32(in.arg(0)));
    case net::kGetInBufferSeek:
      return ScriptAtom::setBoolean(call->result, stream.canSeekInBuffer() ? 1 : 0);
    case net::kSetInBufferSeek:
      return stream.buffering().setInBufferSeek(calls.atomToBoolean(in.arg(0)));
    default:
      return;
  }
}

}  // namespace

net::NetStream* classicCoreStream(ScriptObject* object) {
  ClassicStreamObject* view = streamView(object);
  return view ? view->stream() : nullptr;
}

StreamTimelineAudio* classicStreamTimelineAudio(ScriptObject* object) {
  ClassicStreamObject* view = streamView(object);
  return view ? view->timelineAudio() : nullptr;
}

void writeClassicStreamValue(net::NetStream& stream, const ScriptAtom& value, TCBuffer& out) {
  if (auto* view = dynamic_cast<ClassicStreamObject*>(stream.client())) view->writeValue(value, out);
}

void releaseClassicStream(ScriptObject* object) {
  if (streamView(object)) object->replaceNativeData(kNetStreamObjectKind, nullptr, nullptr);
}

void netStreamNative(ClassicNativeCall* call) {
  int32_t method = call->methodIndex;
  if (method >= kAccessorDataBase) {
    method = accessorMethod(method);
    if (method < 0) return;
  }
  // Which value is the receiver: the second argument of the peer's
  // construction, the first of the calls the script side makes with the
  // object, else the call's own receiver.
  StreamCall in{call, nullptr, 0};
  switch (method) {
    case net::kConstructForPeer:
      in.object = objectOf(call->arg(1));
      in.first = 2;
      break;
    case net::kConstruct:
    case net::kStreamIdAssigned:
    case net::kCall:
    case net::kAttach:
      in.object = objectOf(call->arg(0));
      in.first = 1;
      break;
    default:
      in.object = objectOf(call->thisValue);
      break;
  }
  if (!in.object) return;
  ClassicNatives& natives = *call->player;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, in.object, natives.services());
  if (method == net::kConstruct || method == net::kConstructForPeer) {
    if (ClassicMediaStreams* streams = natives.host().mediaStreams()) construct(in, *streams);
    return;
  }
  ClassicStreamObject* view = streamView(in.object);
  if (!view) return;
  NetStream* stream = view->stream();
  if (method == net::kGetInfo && !stream) return makeInfoObject(call, nullptr);
  if (!stream) return answerWithoutStream(call, method);
  // A stream its group rejected answers nothing; the script class throws
  // its error (2154) where it has one.
  if (!net::streamMethodSkipsGroupGate(method) && stream->rejectedByGroupGate()) return;
  runMethod(in, *stream, method);
}

}  // namespace classic
