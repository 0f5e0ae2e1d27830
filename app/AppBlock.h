// The application block's descriptor (its bytes, method table and names),
// which the host hands to the player before the movie plays, so the
// movie's byte-code stub finds the compiled block it names. The one header
// of app/ besides the embedded movie that the host includes.
#pragma once

namespace velmora {
struct AotAbcDescriptor;
}

namespace appblock {

const velmora::AotAbcDescriptor& descriptor();

}  // namespace appblock
