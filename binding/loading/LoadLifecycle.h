// LoadLifecycle: the state machine of one Loader's loads, which turns the
// movie reader's and the URL stream's calls (stream opened, byte counts,
// content ready, end of data, failures and refusals) into the event
// sequence scripts see on the loader's LoaderInfo. The loader's natives
// drive it (begin, close, unload); its LoadSink does the dispatching and
// holds the content.
//
// Invariants: every load has a generation, and a call that carries an
// older one (a stream or movie of a load that was closed, replaced or
// unloaded) does nothing; "complete" never goes out before "init"; after a
// refusal was reported for a load its failure sends no "ioError";
// "httpStatus" goes out only with a known status.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// What the lifecycle asks of the loader and its LoaderInfo.
class LoadSink {
 public:
  virtual void dispatchOpen() = 0;
  virtual void dispatchProgress(uint32_t loaded, uint32_t total) = 0;
  // The LoaderInfo becomes ready and sends "init".
  virtual void markReady() = 0;
  virtual void dispatchHttpStatus(int32_t status) = 0;
  virtual void dispatchComplete() = 0;
  virtual void dispatchIOError(int32_t id) = 0;
  virtual void dispatchSecurityError(int32_t id, const std::string& first, const std::string& second) = 0;
  virtual void dispatchUnload() = 0;
  // The content object: shown (the loader's only child) and taken away.
  virtual bool hasContent() = 0;
  virtual void removeContent(bool stopContent, bool requestCollection) = 0;
  // The stream of the load in progress: its status code (-1 unknown), and
  // its release (the stream forgets the loader and stops reporting).
  virtual int32_t streamStatus() = 0;
  virtual void releaseStream() = 0;

 protected:
  ~LoadSink() = default;
};

class LoadLifecycle {
 public:
  enum State : int32_t { kIdle = 0, kLoading = 1, kInitialised = 2, kDataEndedBeforeInit = 3 };

  explicit LoadLifecycle(LoadSink& sink) : m_sink(sink) {}

  // A new load: the previous one's stream is closed and its content
  // removed (one "unload" when content showed); answers its generation.
  // withStream: a URL load, whose stream reports until it is detached.
  uint32_t begin(bool withStream);
  // Loader.close: false when no stream is open (the caller's IOError #2029).
  bool close();
  // Loader.unload and unloadAndStop: content removed, idle; a stream in
  // progress stays open.
  void unload(bool stopContent, bool requestCollection);

  // ---- the movie reader's and the stream's calls ----
  void onOpen(uint32_t generation);
  void setBytesTotal(uint32_t generation, uint32_t total);
  void addBytesLoaded(uint32_t generation, uint32_t count);
  void onInit(uint32_t generation);
  void onComplete(uint32_t generation);
  void onIOError(uint32_t generation, int32_t id);
  void onSecurityError(uint32_t generation, int32_t id, const std::string& first, const std::string& second);
  void onAttachmentRefused(uint32_t generation, const std::string& url);
  // The requester may not load from (2048) or send headers to (2170) the target.
  void onLoadRefused(uint32_t generation, const std::string& requester, const std::string& target,
                     bool headers);

  State state() const { return m_state; }
  uint32_t generation() const { return m_generation; }
  bool streamOpen() const { return m_streamOpen; }
  uint32_t bytesLoaded() const { return m_bytesLoaded; }
  uint32_t bytesTotal() const { return m_bytesTotal; }
  int32_t lastStatus() const { return m_lastStatus; }

 private:
  bool current(uint32_t generation) const { return generation == m_generation; }
  // The stream's status is kept as it goes.
  void detachStream();
  void closeStream();
  void sendHttpStatus();

  LoadSink& m_sink;
  State m_state = kIdle;
  uint32_t m_generation = 0;
  bool m_streamOpen = false;
  int32_t m_lastStatus = -1;
  uint32_t m_bytesLoaded = 0;
  uint32_t m_bytesTotal = 0;
  bool m_securityErrorSent = false;
  bool m_attachmentErrorSent = false;
};

}  // namespace velmora
