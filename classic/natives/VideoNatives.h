// The classic video natives (id 667): the classic object of a video node's
// timeline (kind 17) with its accessors "width", "height", "smoothing" and
// "deblocking" (32 to 39), attachNetStream (1) and clear (2). A classic
// NetStream attached to it presents its pictures into the node's frame
// bitmap through the object's stream view, its native data.
//
// Invariants: a video object is attached to at most one stream, and the
// view is registered with that stream's video consumers exactly while it
// is attached; the view reaches its node through a weak timeline handle,
// so a stream presenting to a video whose clip is gone draws nothing.
// Smoothing and deblocking live in the character's flags byte, shared by
// every node of the character.
#pragma once

#include "classic/natives/ClassicNatives.h"

namespace net {
class NetStream;
}

namespace classic {

inline constexpr uint8_t kVideoObjectKind = 17;

void videoNatives(ClassicNativeCall* call);  // id 667

// The stream is closed or about to go: every classic video attached to it
// lets it go first (its registration and its pointer), so none presents
// from it or detaches from it later.
void releaseClassicVideos(net::NetStream& stream);

}  // namespace classic
