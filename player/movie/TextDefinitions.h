// The static text and edit text definition tags. Their handlers only keep
// where each tag's body lies (the text records, field properties and HTML
// text are read when a display object is made from the character); the one
// decision taken here is the device-font mark of the timeline's display list.
//
// Invariant: nothing is read beyond the tag end; a repeated id is ignored
// and marks nothing.
#pragma once

namespace player {

class ScriptThread;

void defineText(ScriptThread& timeline);      // DefineText (11), DefineText2 (33)
void defineEditText(ScriptThread& timeline);  // DefineEditText (37)

}  // namespace player
