// The codec table of both factories and the makers behind it.
#include "media/video/VideoDecompressorFactory.h"

#include "media/video/SorensonVideoDecompressor.h"
#include "media/video/VP6VideoDecompressor.h"
#include "media/video/ZLibVideoDecompressor.h"

namespace media {

namespace {

// Turns a codec id into a newly made decoder in two steps: the table below maps the id to a
// decoder kind, with separate answers for streams and for embedded video, and the factory's makers
// map the kind to a function that builds it. An unlisted id, a row marked kNone and an unset maker
// all end in a null maker, so callers test one pointer. The streams' path returns the decoder with
// its count untouched, while the embedded path takes a reference before handing it over.
struct CodecRow {
  int32_t codec;
  VideoDecoderKind stream;
  VideoDecoderKind embedded;
};

// Codec 6 (screen video 2) plays only in streams; AVC (7) and every id
// not listed get no decoder.
constexpr CodecRow kCodecRows[] = {
    {kVideoCodecSorenson, VideoDecoderKind::kSorenson, VideoDecoderKind::kSorenson},
    {kVideoCodecScreen, VideoDecoderKind::kScreenVideo, VideoDecoderKind::kScreenVideo},
    {kVideoCodecVp6, VideoDecoderKind::kVp6, VideoDecoderKind::kVp6},
    {kVideoCodecVp6Alpha, VideoDecoderKind::kVp6, VideoDecoderKind::kVp6},
    {kVideoCodecScreen2, VideoDecoderKind::kScreenVideo, VideoDecoderKind::kNone},
};

const CodecRow* rowOf(int32_t codec) {
  for (const CodecRow& row : kCodecRows)
    if (row.codec == codec) return &row;
  return nullptr;
}

}  // namespace

// An id can have a row and still answer kNone, as codec 6 does for embedded video, so both lookups
// can refuse a codec that rowOf finds.
VideoDecoderKind streamDecoderKind(int32_t codec) {
  const CodecRow* row = rowOf(codec);
  return row ? row->stream : VideoDecoderKind::kNone;
}

VideoDecoderKind embeddedDecoderKind(int32_t codec) {
  const CodecRow* row = rowOf(codec);
  return row ? row->embedded : VideoDecoderKind::kNone;
}

VideoDecompressorFactory::Makers VideoDecompressorFactory::builtInMakers() {
  Makers makers;
  makers.sorenson = makeSorensonDecompressor;
  makers.vp6 = makeVp6Decompressor;
  makers.screenVideo = makeScreenVideoDecompressor;
  return makers;
}

// Null covers both kNone and a kind whose maker was left unset.
VideoDecompressorFactory::Maker VideoDecompressorFactory::makerOf(VideoDecoderKind kind) const {
  switch (kind) {
    case VideoDecoderKind::kSorenson:
      return m_makers.sorenson;
    case VideoDecoderKind::kScreenVideo:
      return m_makers.screenVideo;
    case VideoDecoderKind::kVp6:
      return m_makers.vp6;
    case VideoDecoderKind::kNone:
      break;
  }
  return nullptr;
}

VideoDecompressor* VideoDecompressorFactory::createForCodec(int32_t codec, VideoPlayer* player,
                                                            VideoContext* context,
                                                            VideoDecompressorOwner* owner) const {
  const VideoDecoderKind kind = streamDecoderKind(codec);
  const Maker make = makerOf(kind);
  if (!make) return nullptr;
  return make(kind == VideoDecoderKind::kScreenVideo ? nullptr : player, context, owner);
}

bool VideoDecompressorFactory::attachToEmbeddedVideo(EmbeddedVideoTarget& target, int32_t codec,
                                                     VideoContext* context) const {
  const Maker make = makerOf(embeddedDecoderKind(codec));
  VideoDecompressor* decoder = make ? make(nullptr, context, nullptr) : nullptr;
  if (!decoder) return false;
  // The codec is told before the target sees the decoder, so no frame can arrive ahead of it.
  decoder->setEmbeddedCodec(codec);
  // Makers hand back a count of 0; this reference becomes the target's, to be released there.
  decoder->addRef();
  target.attachVideoDecoder(decoder);
  return true;
}

}  // namespace media
