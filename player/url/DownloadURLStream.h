// DownloadURLStream: the platform stream a file transfer uses to download a
// URL into a file. The bytes go to a file writer instead of a movie, the
// transfer record that owns the download hears open, progress, completion
// and error, redirects are decided again through its own security decision,
// and the file is committed only after a successful response.
//
// Invariants: only commitFile makes the destination file; every failure or
// refusal tells the sink to discard what was written. Counts are 32-bit and
// computed in 64 bits, so a lying total or a long body never wraps.
#pragma once

#include <memory>

#include "player/url/PlatformURLStream.h"

namespace net {

// The file writer of one download.
class DownloadWriter {
 public:
  virtual ~DownloadWriter() = default;
  virtual bool write(std::span<const uint8_t> bytes) = 0;
  virtual void close() = 0;
};

// Makes the writer of a download (its temporary file) and turns it into the
// destination file, or discards it.
class DownloadSink {
 public:
  virtual ~DownloadSink() = default;
  virtual std::unique_ptr<DownloadWriter> createWriter() = 0;
  virtual bool commitFile(const char* destinationPath, const char* url, const char* requesterUrl) = 0;
  virtual void discardFile() = 0;
};

// The file transfer that owns a download (its script object's native record).
class FileTransferRecord {
 public:
  // Events of notify.
  static constexpr int32_t kOpen = 3, kError = 4, kComplete = 5;
  // Codes of an error event.
  static constexpr int32_t kTransferFailed = -7, kSecurityRefused = -6;

  virtual ~FileTransferRecord() = default;
  virtual void notify(int32_t event, int32_t code) = 0;
  // The transfer's record takes the finished file's facts.
  virtual void update() = 0;
  // Sets the progress flag and the loaded and total counts.
  virtual void setProgress(uint32_t loaded, uint32_t total) = 0;
  virtual bool failed() const = 0;
  virtual player::SecurityContext* requester() const = 0;
  virtual bool hasPlayer() const { return true; }
  // Keeps the owner's script object alive while the download runs.
  virtual void retainOwner() {}
  virtual void releaseOwner() {}
};

class DownloadURLStream : public PlatformURLStream {
 public:
  DownloadURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                    URLStreamHost& host, std::unique_ptr<URLTransfer> transfer,
                    FileTransferRecord* transferRecord, const char* destinationPath,
                    DownloadSink* sinkFactory);
  ~DownloadURLStream() override;

  player::ScriptPlayer* scriptPlayer() const override { return nullptr; }
  void createMovieTarget() override {}
  bool loadsIntoLevelZero() const override { return false; }
  bool onOpen() override;
  void onData(std::span<const uint8_t> bytes) override;
  void onComplete() override { finish(); }
  void onError() override;
  bool onRedirect(const char* newUrl) override;
  void onTotalBytes(uint32_t total) override;
  void onResponse() override;

  bool commitFile();
  void finish();
  static void onDownloadSecurityDecision(StreamDecision& decision, bool allowed);

  uint32_t bytesWritten() const { return m_bytesWritten; }
  uint32_t bytesTotal() const { return m_bytesTotal; }
  const UrlResolution& downloadLocation() const { return m_downloadLocation; }

 private:
  void stop();
  const char* requesterUrlText() const;

  std::unique_ptr<DownloadWriter> m_writer;
  uint32_t m_bytesWritten = 0;
  uint32_t m_bytesTotal = 0;
  bool m_redirectPending = false;
  bool m_statusKnown = false;
  int32_t m_status = 0;
  PlumoString m_destinationPath;
  FileTransferRecord* m_transfer;
  DownloadSink* m_sinkFactory;
  UrlResolution m_downloadLocation;
};

}  // namespace net
