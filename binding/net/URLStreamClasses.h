// URLStreamClass and URLStreamObject: the native half of plumo.net.URLStream,
// which loads one request at a time through a DataURLStream, keeps what
// arrives in a URLStreamBuffer that script reads as typed values, and turns
// the stream's notices into the events "open", "progress", "httpStatus",
// "complete", "ioError" and "securityError". URLLoaderClass and its empty
// URLLoaderObject (the loader is library code over a URLStream), and
// URLVariablesClass (plain instances), are the other class objects here.
//
// Invariants: `buffer` is what `connected` reports: set by load, kept after
// completion, gone after close. The stream holds the counted reference to
// this object; this object only points at the stream, and the stream clears
// that pointer when it lets go. Notices after the core was torn down (the
// alive marker is gone) do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/URLStreamBuffer.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class DataURLStream;

class URLStreamClass final : public PlayerClassClosure {
 public:
  explicit URLStreamClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class URLStreamObject final : public EventDispatcherObject {
 public:
  static constexpr int32_t kStreamNotOpenError = 2029;
  static constexpr int32_t kStreamError = 2032;
  static constexpr int32_t kLoadRefusedError = 2048;
  static constexpr int32_t kHeadersRefusedError = 2170;

  URLStreamObject(VTable* ivtable, ScriptObject* prototype);
  ~URLStreamObject() override;

  // ---- the natives, in their native forms ----
  void load(ScriptObject* request);
  void close();
  AotBool connected() const { return m_buffer != nullptr; }
  uint32_t bytesAvailable() { return opened().available(); }
  String* endian();
  // TypeError #2007 naming "String" for null; #2008 naming "type" unless
  // "bigEndian" or "littleEndian".
  void setEndian(String* type);
  uint32_t objectEncoding() const { return m_objectEncoding; }
  void setObjectEncoding(uint32_t version);
  void readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  String* readMultiByte(uint32_t length, String* charSet);
  AotBool readBoolean() { return opened().readBoolean(); }
  int32_t readByte() { return int8_t(opened().readU8()); }
  uint32_t readUnsignedByte() { return opened().readU8(); }
  int32_t readShort() { return int16_t(opened().readU16()); }
  uint32_t readUnsignedShort() { return opened().readU16(); }
  int32_t readInt() { return int32_t(opened().readU32()); }
  uint32_t readUnsignedInt() { return opened().readU32(); }
  double readFloat() { return opened().readFloat(); }
  double readDouble() { return opened().readDouble(); }
  String* readUTF() { return opened().readUTF(); }
  String* readUTFBytes(uint32_t length) { return opened().readUTFBytes(length); }
  Atom readObject() { return opened().readObject(); }

  // ---- what the stream tells ----
  void onOpen();
  void onData(std::span<const uint8_t> bytes);
  void onTotalBytes(uint32_t total);
  // "httpResponseStatus" for an answer of the stream's request.
  void onResponse(uint32_t status, const char* url, const char* headers);
  void onComplete();
  // "httpStatus" with the status the stream reports, while a stream exists.
  void onStatusOnly();
  void onIOError();
  // The verdict of the stream's decision about targetUrl: allowed starts
  // the transfer; a refusal (of the load or a redirect) reports #2170 or
  // #2048 and ends the stream, discarding what it held.
  void onSecurityDecision(DataURLStream& stream, bool allowed, const char* targetUrl);
  void dispatchSecurityError(int32_t id, const char* requesterUrl, const char* targetUrl);
  // While a redirect waits, received bytes are held; release shows them
  // (progress) and a completion that came meanwhile.
  void holdBuffer();
  void releaseHeld();
  void discardReceived();
  void forgetStream(DataURLStream* stream);

  URLStreamBuffer* buffer() const { return m_buffer.get(); }
  DataURLStream* stream() const { return m_stream; }
  uint32_t bytesLoaded() const { return m_bytesLoaded; }
  uint32_t bytesTotal() const { return m_bytesTotal; }
  // The current load has finished (its events may still wait for a verdict).
  bool loadComplete() const { return m_complete; }

 private:
  // IOError #2029 without a buffer.
  URLStreamBuffer& opened();
  // Detaches the stream and drops the buffer (close without the check).
  void endLoad();
  bool coreAlive() const;
  void dispatchProgress();
  void dispatchComplete();

  std::unique_ptr<URLStreamBuffer> m_buffer;
  DataURLStream* m_stream = nullptr;
  int32_t m_endian = 0;
  uint32_t m_objectEncoding = DataIOBase::kAmf3;
  uint32_t m_bytesLoaded = 0;
  uint32_t m_bytesTotal = 0;
  bool m_complete = false;
  gc::GCWeakRef* m_coreAlive = nullptr;  // the core's alive marker, through the barrier
};

class URLLoaderClass final : public PlayerClassClosure {
 public:
  explicit URLLoaderClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// The loader's native part: a dispatcher and nothing more.
class URLLoaderObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
};

class URLVariablesClass final : public PlayerClassClosure {
 public:
  explicit URLVariablesClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
};

}  // namespace velmora
