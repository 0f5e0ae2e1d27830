// The resource bundle the build lays beside the program: its user-interface
// strings parse and hold the edit commands, and its strings tables answer
// in the preferred language (fr.lproj for en;fr-CA only where en.lproj
// lacks the table, so French first), English last.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/runtime/NimboBundle.h"
#include "player/runtime/ResourceManager.h"
#include "services/files/ZVFileManager.h"

namespace {

const char* const kEditCommands[] = {"EDIT__CUT", "EDIT__COPY", "EDIT__PASTE", "EDIT__DELETE",
                                     "EDIT__SELECT_ALL"};

std::string programFolder() { return std::filesystem::path(PLUMO_PROGRAM).parent_path().string(); }

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ResourceBundle, TheShippedUserInterfaceStringsParse) {
  const std::vector<uint8_t> bytes = bytesOf(programFolder() + "/Resources/ContentUIText.xml");
  ASSERT_FALSE(bytes.empty());
  rsc::ResourceManager::StringMap table;
  ASSERT_TRUE(rsc::ResourceManager::parseStrings(bytes.data(), bytes.size(), table));
  for (const char* name : kEditCommands) EXPECT_FALSE(table[name].empty()) << name;

  // The platform manager finds it through the program folder's bundle.
  services::FileContainer container;
  container.applicationDirectory = programFolder();
  services::ZVFileManager files(container);
  rsc::Plat_ResourceManager manager(files, player::PlumoFileString(programFolder().c_str()), "en");
  EXPECT_EQ(manager.getString("EDIT__CUT"), "Cut");
}

TEST(ResourceBundle, TheShippedStringsTablesAnswerByLanguage) {
  services::FileContainer container;
  container.applicationDirectory = programFolder();
  services::ZVFileManager files(container);
  const std::string resources = programFolder() + "/Resources";
  rsc::NimboBundle french(files, resources, "fr-CA;en");
  rsc::NimboBundle english(files, resources, "en;fr-CA");
  rsc::NimboBundle other(files, resources, "de");
  for (const char* key : kEditCommands) {
    const std::string inFrench = french.localizedStringForKey(key, "", "");
    const std::string inEnglish = english.localizedStringForKey(key, "", "");
    EXPECT_NE(inFrench, key) << key;
    EXPECT_NE(inEnglish, key) << key;
    EXPECT_NE(inFrench, inEnglish) << key;
    EXPECT_EQ(other.localizedStringForKey(key, "", ""), inEnglish) << key;
  }
  EXPECT_EQ(french.localizedStringForKey("EDIT__SELECT_ALL", "", ""), "Tout s\xC3\xA9lectionner");
  EXPECT_EQ(english.localizedStringForKey("NO_SUCH_KEY", "", ""), "NO_SUCH_KEY");
}

}  // namespace
