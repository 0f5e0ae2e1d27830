// The application's identity as the runtime gives it to the application
// layer: the runtime version text, the id URL the shell stores in the
// application object, and the application's storage folder: the storage
// base (the container's application-support folder), a folder named by the
// application id (with "." and the publisher id when there is one), then
// "Local Store".
//
// Invariant: a storage path is built only from ids the identity checks
// accept and from a name that is no "." or "..", so the folder always lies
// one level below the storage base.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {
class PlayerAvmCore;
class PlayerToplevel;
class String;
}  // namespace velmora

namespace runtime {

// Whether the id names one folder of its own: an id the identity checks
// accept that is no "." or "..". Only such an id is recorded, names a
// container or a storage folder.
bool namesOneFolder(std::string_view applicationId);

// "#appid/" followed by the application id.
std::string applicationIdUrl(std::string_view applicationId);

// The name of the application's own folder: the id, with "." and the
// publisher id when there is one; none for ids the checks refuse. It names
// the storage folder and the folder of the application's shared objects.
std::optional<std::string> storageFolderName(std::string_view applicationId, std::string_view publisherId);

// The storage folder below the base, or none: no base, an id the checks
// refuse, or a name of dots alone.
std::optional<std::string> storageDirectoryPath(const std::optional<std::string>& base,
                                                std::string_view applicationId, std::string_view publisherId);

// The storage folder as script asks for it: the path, or IllegalOperationError
// 2014 thrown through the top level when there is none.
velmora::String* applicationStorageDirectoryPath(velmora::PlayerAvmCore& core,
                                                 velmora::PlayerToplevel* toplevel,
                                                 const std::optional<std::string>& storageDirectory);

}  // namespace runtime
