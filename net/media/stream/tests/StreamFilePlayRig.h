// What the tests of a serverless stream's files and downloads share: a
// platform mix writing a WAV file, files of a scratch folder by their URLs
// with the player's decision the test sets (all, or those without a part), a recording client, a script's
// call record and a Video object that counts its pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/mix/PlatformSoundMix.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "platform/audio/AudioSinks.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace net::filetest {

using connectiontest::Value;

class WavMix final : public media::PlatformSoundMix {
 public:
  WavMix(platform::audio::AudioOutput& output, int64_t& ns)
      : PlatformSoundMix(m_lock, output, [&ns] { return ns / 1000000; }) {}
  ~WavMix() override { shutdown(); }

 private:
  platform::CriticalSection m_lock;
};

// Files of the scratch folder by their URLs; the player allows what the
// test says.
struct Files final : StreamFileAccess, platform::FileManagerFactory {
  explicit Files(std::string folder) : folder(std::move(folder)) {}
  UrlResolution resolve(std::string_view name) override {
    UrlResolution url;
    url.resolve(std::string(name).c_str(), nullptr, false);
    url.parse();
    return url;
  }
  bool mayPlay(const UrlResolution& url) override {
    return allowed && (refusedPart.empty() ||
                       std::string(url.m_url.textOrEmpty()).find(refusedPart) == std::string::npos);
  }
  platform::FileManagerFactory& fileManagers() override { return *this; }
  CoreFileManager* createFileManager() override { return new player::test::StreamTestFiles(folder); }
  void destroyFileManager(CoreFileManager* manager) override { delete manager; }
  std::string folder;
  bool allowed = true;
  std::string refusedPart;  // a URL holding it is refused (empty: none)
};

// The client: its status events and the data handlers the stream called.
struct Client final : StreamClient {
  StatusHandled deliverStatus(const StatusEvent& event) override {
    events.push_back(std::string(event.code) + " " + std::string(event.level));
    return {};
  }
  void clearNativeBinding() override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return std::make_unique<connectiontest::Values>(connectiontest::Reader(data, length).readAll(maxValues));
  }
  bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                            TCBuffer*) override {
    handlers.emplace_back(name);
    if (name == "onMetaData") duration = values.numberProperty(first, "duration").value_or(-1);
    return true;
  }
  std::vector<std::string> events, handlers;
  double duration = 0;
};

// The call record of a script's stream call: receiver, name, no
// responder, the parameters.
struct Call final : StreamCallArguments {
  Call(const char* name, std::vector<Value> parameters) {
    std::vector<Value> all{Value{}, connectiontest::text(name), connectiontest::null()};
    for (Value& parameter : parameters) all.push_back(std::move(parameter));
    values = std::make_unique<connectiontest::Values>(std::move(all));
  }
  int32_t count() const override { return values->count(); }
  std::optional<std::string> text(int32_t i) const override { return values->text(i); }
  std::optional<double> number(int32_t i) const override { return values->number(i); }
  bool isObject(int32_t i) const override { return values->isObject(i); }
  std::optional<std::string> textProperty(int32_t i, std::string_view n) const override {
    return values->textProperty(i, n);
  }
  std::optional<double> numberProperty(int32_t i, std::string_view n) const override {
    return values->numberProperty(i, n);
  }
  std::optional<bool> boolean(int32_t i) const override { return values->boolean(i); }
  void setNumberProperty(int32_t, std::string_view, double) override {}
  std::unique_ptr<connectiontest::Values> values;
};

// A Video object that counts the frames the stream's video pass decodes
// into it with the stream's decoder.
struct CountingView final : StreamVideoConsumer {
  media::VideoDecompressor* decoder = nullptr;
  int32_t pictures = 0;
  bool isVideoCharacter() override { return true; }
  media::VideoDecompressor* videoDecompressor() override { return decoder; }
  void setVideoDecompressor(media::VideoDecompressor* d) override { decoder = d; }
  int32_t decodeFrame(media::VideoDecompressor& d, const TCMessage& m, bool) override {
    const int32_t decoded = d.decodeMessage({m.payload(), m.length(), m.timestamp()});
    if (decoded == 1) ++pictures;
    return decoded;
  }
};

}  // namespace net::filetest
