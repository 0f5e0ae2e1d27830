// The application's id URL and storage folder. See ApplicationIdentity.h.
#include "host/runtime/ApplicationIdentity.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "host/runtime/SecurityManagerCallout.h"
#include "library/player/playerAbc/system/ErrorClasses.h"

namespace runtime {

// Turns an application id and a publisher id into the application's id URL, folder name and
// storage path, and hands that path to script. The steps build on each other: the path needs a
// folder name, and the name needs an id that passes the checks here. A refused id or a missing
// base travels up as an empty optional, and only the last step turns that into a script error.
bool namesOneFolder(std::string_view applicationId) {
  const std::string id(applicationId);
  return isValidApplicationId(id.c_str()) && id.find_first_not_of('.') != std::string::npos;
}

std::string applicationIdUrl(std::string_view applicationId) {
  return "#appid/" + std::string(applicationId);
}

std::optional<std::string> storageFolderName(std::string_view applicationId, std::string_view publisherId) {
  const std::string id(applicationId), publisher(publisherId);
  if (!namesOneFolder(id) || !isValidPublisherId(publisher.c_str())) return std::nullopt;
  return publisher.empty() ? id : id + "." + publisher;
}

std::optional<std::string> storageDirectoryPath(const std::optional<std::string>& base,
                                                std::string_view applicationId,
                                                std::string_view publisherId) {
  if (!base || base->empty()) return std::nullopt;
  const std::optional<std::string> name = storageFolderName(applicationId, publisherId);
  if (!name) return std::nullopt;
  std::string path = *base;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The root keeps its single slash, so none is added: "/data//" gives "/data/" before the name,
  // while "/" stays "/".
  if (path != "/") path += "/";
  return path + *name + "/Local Store";
}

velmora::String* applicationStorageDirectoryPath(velmora::PlayerAvmCore& core,
                                                 velmora::PlayerToplevel* toplevel,
                                                 const std::optional<std::string>& storageDirectory) {
  // The throw leaves the method, so the optional holds a value when it is read below.
  if (!storageDirectory)
    core.throwPlayerError(toplevel->getClassById(velmora::abc::player::cls::IllegalOperationError),
                          velmora::kFeatureAvailableTimeError);
  return core.newStringFromUtf8Z(storageDirectory->c_str());
}

}  // namespace runtime
