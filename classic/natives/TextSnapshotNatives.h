// The classic text snapshot (id 1067): an object of kind 26 whose native
// data is a display-core TextSnapshot of one clip's static text, made at
// construction relative to the root the calling timeline's context
// resolves to. Indexes 1 to 9 forward to the snapshot, each with an exact
// argument count. getText, getSelected and setSelected take an end one
// past the last character; getTextRunInfo takes the last character itself.
//
// Invariant: the snapshot is collected memory that the object only
// references; the collector frees it once, never the release callback.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"

namespace classic {

inline constexpr uint8_t kTextSnapshotObjectKind = 26;

void textSnapshotNatives(ClassicNativeCall* call);  // id 1067

// The release callback of a snapshot object: it lets the snapshot go to
// the collector and frees nothing itself.
void destroyNativeTextSnapshot(ScriptObject* object, void* data);

}  // namespace classic
