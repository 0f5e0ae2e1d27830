// PlayerFileStreamHost: the file streams' host in a running player, which
// each FileStream class object holds for its streams. A File argument's
// path and its checks are the File glue's (FileClasses.h): the path once
// the containment check of a protected File passed, the general, read and
// write checks of its record; the capability is File's; the file manager
// is the one the File natives use, the workers' managers come from the
// globals' factory and the message queue is the globals'.
//
// Invariant: a stream is made only once checkFileSystemCapability passed,
// which refuses (#2037) a player without globals, a file manager or a
// message queue, so the answers below always exist while a stream lives.
#pragma once

#include "binding/filesystem/FileStream.h"

namespace velmora {

class ClassClosure;

class PlayerFileStreamHost final : public FileStreamHost {
 public:
  // type: the FileStream class object whose streams this host serves.
  explicit PlayerFileStreamHost(ClassClosure& type) : m_type(type) {}
  ~PlayerFileStreamHost() = default;

  bool filePath(ScriptObject* file, player::PlumoFileString& path) override;
  void checkFileSystemCapability() override;
  void checkFileAccess(ScriptObject* file) override;
  void checkReadAccess(ScriptObject* file) override;
  void checkWriteAccess(ScriptObject* file) override;
  CoreFileManager& fileManager() override;
  platform::FileManagerFactory& workerFileManagers() override;
  player::ASyncManager& messageQueue() override;
  player::ListedPlayer* listedPlayer() override;

 private:
  ClassClosure& m_type;
};

}  // namespace velmora
