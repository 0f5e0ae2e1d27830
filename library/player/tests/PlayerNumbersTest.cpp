// The player block's numbers against the reference tables: the class
// numbers native code uses, the two tables of the desktop, data, system and
// utility scripts (class number, script, slot), and the 166 classes with a
// native side, each either declared with a pending native entry, declared
// with its native types written, or still a placeholder. Prints the census
// of what the block declares so far.
#include "library/player/tests/PlayerBlockFixture.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <string>

#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// Class numbers by which native code finds classes.
static_assert(p::kClassCount == 418 && p::kScriptCount == 400);
// A class number is the index into pool->classes and also the classId of a native table row, so a
// shifted number would pair native code with the wrong class. Checking at compile time stops the
// build before any test runs.
static_assert(p::cls::Event == 29 && p::cls::EventPhase == 45 && p::cls::IEventDispatcher == 21);
static_assert(p::cls::EventDispatcher == 252 && p::cls::MouseEvent == 259 && p::cls::IOErrorEvent == 399);
// MovieClip has the last number: 418 classes are numbered 0 to 417.
static_assert(p::cls::Stage == 414 && p::cls::MovieClip == 417);
// ByteArray comes after CompressionAlgorithm by number although it takes the earlier slot of their
// common script, 288; the class table below holds both facts.
static_assert(p::cls::EOFError == 6 && p::cls::ByteArray == 304 && p::cls::CompressionAlgorithm == 303);

// The scripts of the desktop, data, system and utility packages: class
// number, class, script and slot (the slot constant exists only when the
// class is that script's; script 10's slot 1 holds plumo_proxy).
struct ScriptClassRow {
  // number and slot are the expected values written out by hand; cls and slotConstant are the
  // generated constants compared with them. The script number is not compared with a value of its
  // own: it is part of the slot constant's name, so a class that moved to another script would
  // leave the row naming a constant that no longer exists, and the build would stop.
  uint32_t number, cls, script, slot, slotConstant;
};
// Rows run by script and, within a script, by slot, so class numbers can step back: in script 5,
// EOFError with number 6 and slot 4 stands before StackOverflowError with number 3 and slot 5, and
// in script 288 ByteArray (304) stands before CompressionAlgorithm (303). A new row also changes
// the row count and possibly the script count that the first test expects.
constexpr ScriptClassRow kScriptClasses[] = {
    {0, p::cls::IllegalOperationError, 5, 1, p::slot::script5_IllegalOperationError},
    {1, p::cls::IOError, 5, 2, p::slot::script5_IOError},
    {2, p::cls::MemoryError, 5, 3, p::slot::script5_MemoryError},
    {6, p::cls::EOFError, 5, 4, p::slot::script5_EOFError},
    {3, p::cls::StackOverflowError, 5, 5, p::slot::script5_StackOverflowError},
    {4, p::cls::ScriptTimeoutError, 5, 6, p::slot::script5_ScriptTimeoutError},
    {5, p::cls::InvalidSWFError, 5, 7, p::slot::script5_InvalidSWFError},
    {11, p::cls::Proxy, 10, 2, p::slot::script10_Proxy},
    {12, p::cls::StorageVolume, 11, 1, p::slot::script11_StorageVolume},
    {13, p::cls::ClipboardFormats, 12, 1, p::slot::script12_ClipboardFormats},
    {14, p::cls::ClipboardTransferMode, 12, 2, p::slot::script12_ClipboardTransferMode},
    {15, p::cls::Clipboard, 12, 3, p::slot::script12_Clipboard},
    {16, p::cls::System, 13, 1, p::slot::script13_System},
    {17, p::cls::FileMode, 14, 1, p::slot::script14_FileMode},
    {18, p::cls::FSCommand, 15, 1, p::slot::script15_FSCommand},
    {25, p::cls::IExternalizable, 22, 1, p::slot::script22_IExternalizable},
    {26, p::cls::Accessibility, 23, 1, p::slot::script23_Accessibility},
    {27, p::cls::AccessibilityImplementation, 24, 1, p::slot::script24_AccessibilityImplementation},
    {28, p::cls::AccessibilityProperties, 25, 1, p::slot::script25_AccessibilityProperties},
    {32, p::cls::ApplicationDomain, 28, 1, p::slot::script28_ApplicationDomain},
    {35, p::cls::CustomActions, 31, 1, p::slot::script31_CustomActions},
    {36, p::cls::NativeDragOptions, 32, 1, p::slot::script32_NativeDragOptions},
    {37, p::cls::NativeDragActions, 32, 2, p::slot::script32_NativeDragActions},
    {38, p::cls::NativeDragManager, 33, 1, p::slot::script33_NativeDragManager},
    {39, p::cls::EncryptedLocalStore, 34, 1, p::slot::script34_EncryptedLocalStore},
    {40, p::cls::Endian, 35, 1, p::slot::script35_Endian},
    {41, p::cls::IDataInput, 36, 1, p::slot::script36_IDataInput},
    {42, p::cls::IDataOutput, 37, 1, p::slot::script37_IDataOutput},
    {46, p::cls::ExternalInterface, 41, 1, p::slot::script41_ExternalInterface},
    {51, p::cls::HTMLPDFCapability, 46, 1, p::slot::script46_HTMLPDFCapability},
    {52, p::cls::HTMLSWFCapability, 46, 2, p::slot::script46_HTMLSWFCapability},
    {53, p::cls::HTMLHost, 47, 1, p::slot::script47_HTMLHost},
    {54, p::cls::HTMLHistoryItem, 48, 1, p::slot::script48_HTMLHistoryItem},
    {55, p::cls::HTMLWindowCreateOptions, 49, 1, p::slot::script49_HTMLWindowCreateOptions},
    {68, p::cls::SecurityDomain, 62, 1, p::slot::script62_SecurityDomain},
    {69, p::cls::LoaderContext, 63, 1, p::slot::script63_LoaderContext},
    {79, p::cls::PaperSize, 73, 1, p::slot::script73_PaperSize},
    {80, p::cls::PrintMethod, 74, 1, p::slot::script74_PrintMethod},
    {81, p::cls::PrintJobOptions, 75, 1, p::slot::script75_PrintJobOptions},
    {82, p::cls::PrintJobOrientation, 76, 1, p::slot::script76_PrintJobOrientation},
    {83, p::cls::PrintUIOptions, 77, 1, p::slot::script77_PrintUIOptions},
    {90, p::cls::Security, 84, 1, p::slot::script84_Security},
    {91, p::cls::SecurityPrivilege, 85, 1, p::slot::script85_SecurityPrivilege},
    {92, p::cls::SecurityPanel, 86, 1, p::slot::script86_SecurityPanel},
    {93, p::cls::ID3Info, 87, 1, p::slot::script87_ID3Info},
    {94, p::cls::SoundLoaderContext, 88, 1, p::slot::script88_SoundLoaderContext},
    {95, p::cls::SoundTransform, 89, 1, p::slot::script89_SoundTransform},
    {96, p::cls::SoundMixer, 90, 1, p::slot::script90_SoundMixer},
    {97, p::cls::TouchscreenType, 91, 1, p::slot::script91_TouchscreenType},
    {105, p::cls::SystemIdleMode, 99, 1, p::slot::script99_SystemIdleMode},
    {106, p::cls::Capabilities, 100, 1, p::slot::script100_Capabilities},
    {107, p::cls::IMEConversionMode, 101, 1, p::slot::script101_IMEConversionMode},
    {110, p::cls::ISearchableText, 104, 1, p::slot::script104_ISearchableText},
    {111, p::cls::ISimpleTextSelection, 105, 1, p::slot::script105_ISimpleTextSelection},
    {137, p::cls::XMLNode, 131, 1, p::slot::script131_XMLNode},
    {138, p::cls::XMLNodeType, 132, 1, p::slot::script132_XMLNodeType},
    {139, p::cls::XMLParser, 133, 1, p::slot::script133_XMLParser},
    {140, p::cls::XMLTag, 134, 1, p::slot::script134_XMLTag},
    {141, p::cls::XMLUI, 135, 1, p::slot::script135_XMLUI},
    {142, p::cls::Dictionary, 136, 1, p::slot::script136_Dictionary},
    {143, p::cls::StackFrame, 137, 1, p::slot::script137_StackFrame},
    {144, p::cls::Sample, 137, 2, p::slot::script137_Sample},
    {145, p::cls::NewObjectSample, 137, 3, p::slot::script137_NewObjectSample},
    {146, p::cls::DeleteObjectSample, 137, 4, p::slot::script137_DeleteObjectSample},
    {147, p::cls::Trace, 138, 1, p::slot::script138_Trace},
    {148, p::cls::InvokeEventReason, 139, 1, p::slot::script139_InvokeEventReason},
    {149, p::cls::Updater, 140, 1, p::slot::script140_Updater},
    {153, p::cls::SQLError, 144, 1, p::slot::script144_SQLError},
    {154, p::cls::SQLMode, 145, 1, p::slot::script145_SQLMode},
    {155, p::cls::SQLColumnNameStyle, 146, 1, p::slot::script146_SQLColumnNameStyle},
    {156, p::cls::SQLErrorOperation, 147, 1, p::slot::script147_SQLErrorOperation},
    {157, p::cls::SQLResult, 148, 1, p::slot::script148_SQLResult},
    {158, p::cls::SQLTransactionLockType, 149, 1, p::slot::script149_SQLTransactionLockType},
    {159, p::cls::SQLCollationType, 150, 1, p::slot::script150_SQLCollationType},
    {160, p::cls::SQLSchema, 151, 1, p::slot::script151_SQLSchema},
    {161, p::cls::SQLSchemaResult, 152, 1, p::slot::script152_SQLSchemaResult},
    {162, p::cls::SQLColumnSchema, 153, 1, p::slot::script153_SQLColumnSchema},
    {163, p::cls::NotificationType, 154, 1, p::slot::script154_NotificationType},
    {191, p::cls::SoundCodec, 180, 1, p::slot::script180_SoundCodec},
    {246, p::cls::NativeProcessStartupInfo, 234, 1, p::slot::script234_NativeProcessStartupInfo},
    {247, p::cls::IFilePromise, 235, 1, p::slot::script235_IFilePromise},
    {248, p::cls::FilePromiseWrapper, 236, 1, p::slot::script236_FilePromiseWrapper},
    {301, p::cls::ObjectInput, 286, 1, p::slot::script286_ObjectInput},
    {302, p::cls::ObjectOutput, 287, 1, p::slot::script287_ObjectOutput},
    {304, p::cls::ByteArray, 288, 1, p::slot::script288_ByteArray},
    {303, p::cls::CompressionAlgorithm, 288, 2, p::slot::script288_CompressionAlgorithm},
    {305, p::cls::JPEGLoaderContext, 289, 1, p::slot::script289_JPEGLoaderContext},
    {306, p::cls::XMLDocument, 290, 1, p::slot::script290_XMLDocument},
    {307, p::cls::SQLIndexSchema, 291, 1, p::slot::script291_SQLIndexSchema},
    {308, p::cls::SQLTableSchema, 292, 1, p::slot::script292_SQLTableSchema},
    {309, p::cls::SQLTriggerSchema, 293, 1, p::slot::script293_SQLTriggerSchema},
    {328, p::cls::StorageVolumeInfo, 312, 1, p::slot::script312_StorageVolumeInfo},
    {329, p::cls::FileStream, 313, 1, p::slot::script313_FileStream},
    {333, p::cls::Accelerometer, 317, 1, p::slot::script317_Accelerometer},
    {334, p::cls::Geolocation, 318, 1, p::slot::script318_Geolocation},
    {335, p::cls::Camera, 319, 1, p::slot::script319_Camera},
    {340, p::cls::Microphone, 324, 1, p::slot::script324_Microphone},
    {344, p::cls::PrintJob, 328, 1, p::slot::script328_PrintJob},
    {345, p::cls::ProductManager, 329, 1, p::slot::script329_ProductManager},
    {346, p::cls::SystemUpdater, 330, 1, p::slot::script330_SystemUpdater},
    {347, p::cls::SystemUpdaterType, 330, 2, p::slot::script330_SystemUpdaterType},
    {350, p::cls::Sound, 333, 1, p::slot::script333_Sound},
    {351, p::cls::SoundChannel, 334, 1, p::slot::script334_SoundChannel},
    {353, p::cls::IME, 336, 1, p::slot::script336_IME},
    {354, p::cls::Timer, 337, 1, p::slot::script337_Timer},
    {359, p::cls::NativeApplication, 342, 1, p::slot::script342_NativeApplication},
    {362, p::cls::Icon, 345, 1, p::slot::script345_Icon},
    {363, p::cls::SQLConnection, 346, 1, p::slot::script346_SQLConnection},
    {364, p::cls::SQLStatement, 347, 1, p::slot::script347_SQLStatement},
    {374, p::cls::NativeProcess, 356, 1, p::slot::script356_NativeProcess},
    {375, p::cls::CameraRoll, 357, 1, p::slot::script357_CameraRoll},
    {384, p::cls::SQLViewSchema, 366, 1, p::slot::script366_SQLViewSchema},
    {385, p::cls::File, 367, 1, p::slot::script367_File},
    {392, p::cls::Video, 374, 1, p::slot::script374_Video},
    {395, p::cls::SetIntervalTimer, 377, 1, p::slot::script377_SetIntervalTimer},
    {397, p::cls::InteractiveIcon, 379, 1, p::slot::script379_InteractiveIcon},
    {408, p::cls::DockIcon, 390, 1, p::slot::script390_DockIcon},
    {409, p::cls::NativeWindowIcon, 391, 1, p::slot::script391_NativeWindowIcon},
    {410, p::cls::SystemTrayIcon, 392, 1, p::slot::script392_SystemTrayIcon},
    {416, p::cls::HTMLLoader, 397, 1, p::slot::script397_HTMLLoader},
};

// The classes with a native side, by class number.
struct RegisteredRow {
  // Index of the class in pool->classes, and the key by which the census test finds it among the
  // pending and written entries.
  uint32_t number;
  // Package and local name joined by a dot, the form qualifiedName builds, so the two can be
  // compared as plain strings.
  const char* name;
};
// One row per class, in rising order of number. The list is the outer bound of the census: a class
// with a pending or written native entry that is missing here fails the test, while a row whose
// class is still a placeholder is only reported.
constexpr RegisteredRow kRegistered[] = {
    {11, "plumo.utils.Proxy"},
    {15, "plumo.desktop.Clipboard"},
    {16, "plumo.system.System"},
    {18, "plumo.system.FSCommand"},
    {19, "plumo.net.FileFilter"},
    {22, "plumo.text.CSMSettings"},
    {26, "plumo.accessibility.Accessibility"},
    {29, "plumo.events.Event"},
    {32, "plumo.system.ApplicationDomain"},
    {33, "plumo.filters.BitmapFilter"},
    {34, "plumo.geom.ColorTransform"},
    {35, "vantric.utils.CustomActions"},
    {46, "plumo.external.ExternalInterface"},
    {47, "plumo.text.Font"},
    {49, "plumo.display.Graphics"},
    {65, "plumo.ui.Keyboard"},
    {68, "plumo.system.SecurityDomain"},
    {70, "plumo.geom.Matrix"},
    {71, "plumo.ui.Mouse"},
    {72, "plumo.ui.Multitouch"},
    {76, "plumo.net.GroupSpecifier"},
    {77, "plumo.net.ObjectEncoding"},
    {78, "plumo.geom.Point"},
    {86, "plumo.geom.Rectangle"},
    {88, "plumo.net.Responder"},
    {90, "plumo.system.Security"},
    {95, "plumo.media.SoundTransform"},
    {96, "plumo.media.SoundMixer"},
    {106, "plumo.system.Capabilities"},
    {115, "plumo.text.TextFormat"},
    {118, "plumo.text.TextRenderer"},
    {126, "plumo.text.TextSnapshot"},
    {128, "plumo.geom.Transform"},
    {130, "plumo.net.URLRequest"},
    {131, "plumo.net.URLRequestDefaults"},
    {134, "plumo.net.URLVariables"},
    {137, "plumo.xml.XMLNode"},
    {139, "plumo.xml.XMLParser"},
    {140, "plumo.xml.XMLTag"},
    {141, "vantric.utils.XMLUI"},
    {142, "plumo.utils.Dictionary"},
    {143, "plumo.sampler.StackFrame"},
    {144, "plumo.sampler.Sample"},
    {145, "plumo.sampler.NewObjectSample"},
    {146, "plumo.sampler.DeleteObjectSample"},
    {147, "plumo.trace.Trace"},
    {151, "plumo.display.NativeWindowInitOptions"},
    {167, "plumo.geom.Matrix3D"},
    {168, "plumo.geom.Utils3D"},
    {169, "plumo.geom.Vector3D"},
    {170, "plumo.geom.PerspectiveProjection"},
    {193, "plumo.text.engine.ContentElement"},
    {195, "plumo.text.engine.ElementFormat"},
    {198, "plumo.text.engine.FontDescription"},
    {209, "plumo.text.engine.TabStop"},
    {211, "plumo.text.engine.TextBlock"},
    {212, "plumo.text.engine.TextJustifier"},
    {213, "plumo.text.engine.TextLineMirrorRegion"},
    {218, "plumo.display.Shader"},
    {219, "plumo.display.ShaderParameter"},
    {221, "plumo.display.ShaderInput"},
    {222, "plumo.display.ShaderData"},
    {233, "plumo.globalization.Collator"},
    {234, "plumo.globalization.CurrencyParseResult"},
    {235, "plumo.globalization.CurrencyFormatter"},
    {239, "plumo.globalization.DateTimeFormatter"},
    {241, "plumo.globalization.LocaleID"},
    {243, "plumo.globalization.NumberParseResult"},
    {244, "plumo.globalization.NumberFormatter"},
    {245, "plumo.globalization.StringTools"},
    {248, "plumo.desktop.FilePromiseWrapper"},
    {249, "plumo.display.BitmapData"},
    {250, "plumo.events.WeakMethodClosure"},
    {251, "plumo.events.WeakFunctionClosure"},
    {252, "plumo.events.EventDispatcher"},
    {253, "plumo.net.DynamicPropertyOutput"},
    {259, "plumo.events.MouseEvent"},
    {260, "plumo.events.TextEvent"},
    {268, "plumo.events.KeyboardEvent"},
    {276, "plumo.events.TimerEvent"},
    {277, "plumo.events.TouchEvent"},
    {278, "plumo.events.GestureEvent"},
    {291, "plumo.filters.BevelFilter"},
    {292, "plumo.filters.BlurFilter"},
    {293, "plumo.filters.ColorMatrixFilter"},
    {294, "plumo.filters.ConvolutionFilter"},
    {295, "plumo.filters.DisplacementMapFilter"},
    {296, "plumo.filters.DropShadowFilter"},
    {297, "plumo.filters.GlowFilter"},
    {298, "plumo.filters.GradientBevelFilter"},
    {299, "plumo.filters.GradientGlowFilter"},
    {300, "plumo.filters.ShaderFilter"},
    {301, "plumo.utils.ObjectInput"},
    {302, "plumo.utils.ObjectOutput"},
    {304, "plumo.utils.ByteArray"},
    {318, "plumo.text.engine.GraphicElement"},
    {319, "plumo.text.engine.GroupElement"},
    {320, "plumo.text.engine.TextElement"},
    {321, "plumo.text.engine.SpaceJustifier"},
    {322, "plumo.text.engine.EastAsianJustifier"},
    {329, "plumo.filesystem.FileStream"},
    {330, "plumo.net.FileReference"},
    {331, "plumo.net.FileReferenceList"},
    {332, "plumo.display.DisplayObject"},
    {333, "plumo.sensors.Accelerometer"},
    {334, "plumo.sensors.Geolocation"},
    {335, "plumo.media.Camera"},
    {336, "plumo.display.NativeMenu"},
    {338, "plumo.display.LoaderInfo"},
    {339, "plumo.net.LocalConnection"},
    {340, "plumo.media.Microphone"},
    {341, "plumo.net.NetConnection"},
    {342, "plumo.net.NetGroup"},
    {343, "plumo.net.NetStream"},
    {344, "plumo.printing.PrintJob"},
    {345, "vantric.utils.ProductManager"},
    {346, "plumo.system.SystemUpdater"},
    {348, "plumo.net.SharedObject"},
    {349, "plumo.net.Socket"},
    {350, "plumo.media.Sound"},
    {351, "plumo.media.SoundChannel"},
    {352, "plumo.text.StyleSheet"},
    {353, "plumo.system.IME"},
    {354, "plumo.utils.Timer"},
    {355, "plumo.net.URLLoader"},
    {356, "plumo.net.URLStream"},
    {357, "plumo.display.NativeWindow"},
    {358, "plumo.net.XMLSocket"},
    {359, "plumo.desktop.NativeApplication"},
    {360, "plumo.display.NativeMenuItem"},
    {361, "plumo.display.Screen"},
    {362, "plumo.desktop.Icon"},
    {363, "plumo.data.SQLConnection"},
    {364, "plumo.data.SQLStatement"},
    {367, "plumo.net.NetStreamPlayOptions"},
    {368, "plumo.display.ShaderJob"},
    {370, "plumo.net.NetworkInfo"},
    {371, "plumo.net.DatagramSocket"},
    {372, "plumo.net.ServerSocket"},
    {373, "plumo.net.dns.DNSResolver"},
    {375, "plumo.media.CameraRoll"},
    {382, "plumo.events.PressAndTapGestureEvent"},
    {383, "plumo.events.TransformGestureEvent"},
    {385, "plumo.filesystem.File"},
    {386, "plumo.display.InteractiveObject"},
    {387, "plumo.display.AVM1Movie"},
    {388, "plumo.display.Bitmap"},
    {389, "plumo.display.MorphShape"},
    {390, "plumo.display.Shape"},
    {391, "plumo.text.StaticText"},
    {392, "plumo.media.Video"},
    {393, "plumo.ui.ContextMenu"},
    {394, "plumo.net.SecureSocket"},
    {396, "plumo.ui.ContextMenuItem"},
    {397, "plumo.desktop.InteractiveIcon"},
    {405, "plumo.display.DisplayObjectContainer"},
    {406, "plumo.display.SimpleButton"},
    {407, "plumo.text.TextField"},
    {408, "plumo.desktop.DockIcon"},
    {409, "plumo.desktop.NativeWindowIcon"},
    {410, "plumo.desktop.SystemTrayIcon"},
    {411, "plumo.display.Sprite"},
    {412, "plumo.display.Loader"},
    {414, "plumo.display.Stage"},
    {415, "plumo.text.engine.TextLine"},
    {417, "plumo.display.MovieClip"},
};

// A plain TEST, since it compares constants with constants: no core is created and no block is
// parsed. It therefore still gives an answer when the block itself fails to load.
TEST(PlayerNumbers, ScriptTablesGiveEachClassItsNumberScriptAndSlot) {
  // A set, because classes that share a script must count it once.
  std::set<uint32_t> scripts;
  for (const ScriptClassRow& r : kScriptClasses) {
    // These are EXPECT checks, so one run lists every row that differs instead of stopping at the
    // first.
    EXPECT_EQ(r.cls, r.number) << "class " << r.number;
    // Slots count from 1 in each script, so the four classes of script 137 have the slots 1 to 4.
    // Script 10 is the case where a class does not start at 1: Proxy has slot 2.
    EXPECT_EQ(r.slotConstant, r.slot) << "class " << r.number << " in script " << r.script;
    scripts.insert(r.script);
  }
  // Guards the table itself: a row dropped by accident would otherwise just go unchecked.
  EXPECT_EQ(std::size(kScriptClasses), 120u);
  // 15 fewer than the rows, because seven scripts define more than one class: script 5 has six
  // extra, script 137 three, script 12 two, and scripts 32, 46, 288 and 330 one each.
  EXPECT_EQ(scripts.size(), 105u);
}

// Adds the placeholder test to the loaded block. Both census tests depend on it, so a change to
// how placeholders are named or scoped has to be followed here, or they would be counted as
// declared classes.
class PlayerCensusTest : public PlayerBlockTest {
 protected:
  // A placeholder: a class private to its script, named after its number.
  bool isPlaceholder(uint32_t number) {
    // The number indexes the table directly, so it must be below the class count. The traits come
    // from the parsed block and no script is run, so asking does not disturb the state of the
    // block.
    Traits* t = pool->classes[number]->itraits;
    // Both conditions must hold: number 7 is a placeholder only if its class is called
    // "Unassigned7" and sits in a private namespace. A declared class that merely had such a name
    // in a public package would not count, nor would a placeholder whose name carries another
    // class's number.
    return t->ns()->kind() == kPrivateNamespace && text(t->name()) == "Unassigned" + std::to_string(number);
  }
};

// Each class with a native side is declared under its number with a pending
// entry or with its native types written, or its number still holds a
// placeholder; no other class has one.
TEST_F(PlayerCensusTest, RegisteredClassesArePendingOrStillPlaceholders) {
  // Counts rows, not distinct numbers; it keeps the table in step with the 166 printed in the
  // census line below.
  EXPECT_EQ(std::size(kRegistered), 166u);
  // The classes whose native types are written: sized entries, no longer pending.
  const std::set<uint32_t> written = {
      p::cls::Collator,
      p::cls::Video,
      p::cls::CameraRoll,
      p::cls::LocaleID,
      p::cls::StringTools,
      p::cls::DateTimeFormatter,
      p::cls::NumberFormatter,
      p::cls::CurrencyFormatter,
      p::cls::NumberParseResult,
      p::cls::CurrencyParseResult,  // globalization
      p::cls::Event,
      p::cls::TextEvent,
      p::cls::EventDispatcher,  // events
      p::cls::WeakMethodClosure,
      p::cls::WeakFunctionClosure,  // weak listeners
      p::cls::ByteArray,
      p::cls::Dictionary,
      p::cls::FileStream,
      p::cls::File,  // data and files
      p::cls::Security,
      p::cls::ProductManager,
      p::cls::SystemUpdater,  // security and updates
      p::cls::Accelerometer,
      p::cls::Geolocation,  // sensors
      p::cls::ObjectInput,
      p::cls::ObjectOutput,
      p::cls::DynamicPropertyOutput,
      p::cls::ObjectEncoding,  // AMF
      p::cls::PrintJob,
      p::cls::NetStreamPlayOptions,  // a bridge object
      p::cls::SoundTransform,        // the sound transform's stored values
      p::cls::SoundChannel,          // the channel over the mix
      p::cls::Sound,                 // the loaded sound's record and play
      p::cls::SoundMixer,            // the mix's statics
      p::cls::SQLConnection,
      p::cls::SQLStatement,  // the SQL classes' simple accessors
      p::cls::FSCommand,
      p::cls::Trace,
      p::cls::StackFrame,
      p::cls::Sample,
      p::cls::NewObjectSample,
      p::cls::DeleteObjectSample,  // the sampler's records
      p::cls::ExternalInterface,   // host features
      p::cls::CustomActions,
      p::cls::Capabilities,
      p::cls::Accessibility,
      p::cls::XMLUI,  // absent features
      p::cls::XMLNode,
      p::cls::XMLParser,
      p::cls::XMLTag,  // the XML document natives
      p::cls::System,
      p::cls::IME,
      p::cls::Clipboard,
      p::cls::TabStop,  // System, IME, the clipboard, tab stops
      p::cls::Point,
      p::cls::Rectangle,
      p::cls::Matrix,
      p::cls::ColorTransform,  // geometry
      p::cls::DisplayObject,
      p::cls::InteractiveObject,
      p::cls::DisplayObjectContainer,
      p::cls::Sprite,
      p::cls::MovieClip,
      p::cls::SimpleButton,  // display objects
      p::cls::Timer,
      p::cls::TimerEvent,  // timers
      p::cls::URLRequest,  // URL loading
      p::cls::URLRequestDefaults,
      p::cls::URLStream,
      p::cls::URLLoader,
      p::cls::URLVariables,
      p::cls::Responder,
      p::cls::Socket,
      p::cls::XMLSocket,  // the script sockets
      p::cls::DatagramSocket,
      p::cls::ServerSocket,
      p::cls::SecureSocket,
      p::cls::NetworkInfo,
      p::cls::GroupSpecifier,
      p::cls::SharedObject,
      p::cls::NetGroup,
      p::cls::NetConnection,
      p::cls::NetStream,
      p::cls::BitmapFilter,
      p::cls::BevelFilter,
      p::cls::BlurFilter,
      p::cls::ColorMatrixFilter,
      p::cls::ConvolutionFilter,
      p::cls::DisplacementMapFilter,
      p::cls::DropShadowFilter,
      p::cls::GlowFilter,
      p::cls::GradientBevelFilter,
      p::cls::GradientGlowFilter,
      p::cls::ShaderFilter,  // the filters
      p::cls::BitmapData,
      p::cls::Keyboard,
      p::cls::KeyboardEvent,
      p::cls::Microphone,  // keys and the absent microphone
      p::cls::NativeMenu,
      p::cls::NativeMenuItem,
      p::cls::ContextMenu,
      p::cls::ContextMenuItem,  // menus
      p::cls::Stage,
      p::cls::MouseEvent,
      p::cls::TouchEvent,
      p::cls::GestureEvent,
      p::cls::PressAndTapGestureEvent,
      p::cls::TransformGestureEvent,
      p::cls::Mouse,
      p::cls::Multitouch,  // the stage and the pointer
      p::cls::Graphics,
      p::cls::Shape,
      p::cls::MorphShape,
      p::cls::StaticText,
      p::cls::Bitmap,  // drawing, shapes, static text and bitmaps
      p::cls::Shader,
      p::cls::ShaderData,
      p::cls::ShaderInput,
      p::cls::ShaderParameter,  // the shader objects
      p::cls::Transform,
      p::cls::Matrix3D,
      p::cls::Utils3D,
      p::cls::Vector3D,
      p::cls::PerspectiveProjection,  // 3D geometry
      p::cls::Camera,                 // the absent camera
      p::cls::ApplicationDomain,
      p::cls::LoaderInfo,
      p::cls::Loader,
      p::cls::AVM1Movie,    // loading
      p::cls::ShaderJob,    // shader jobs
      p::cls::DNSResolver,  // name lookups
      p::cls::LocalConnection,
      p::cls::NativeWindowInitOptions,
      p::cls::Screen,
      p::cls::NativeWindow,
      p::cls::NativeApplication,  // the application, its window options and screens
      p::cls::Icon,
      p::cls::InteractiveIcon,
      p::cls::DockIcon,
      p::cls::NativeWindowIcon,
      p::cls::SystemTrayIcon,
      p::cls::FilePromiseWrapper,  // icons and file promises
      p::cls::FileFilter,
      p::cls::FileReference,
      p::cls::FileReferenceList,  // file dialogs and transfers
      p::cls::TextFormat,
      p::cls::TextRenderer,
      p::cls::CSMSettings,
      p::cls::TextField,
      p::cls::StyleSheet,
      p::cls::TextSnapshot,  // the text classes
      p::cls::ElementFormat,
      p::cls::FontDescription,
      p::cls::TextJustifier,
      p::cls::SpaceJustifier,
      p::cls::EastAsianJustifier,
      p::cls::ContentElement,
      p::cls::GraphicElement,
      p::cls::Font,  // the text engine's formats, justifiers and elements, and fonts
      p::cls::TextBlock,
      p::cls::TextLine,
      p::cls::TextElement,  // text blocks, their lines and text elements
      p::cls::GroupElement,
      p::cls::TextLineMirrorRegion,  // group elements and mirror regions
      p::cls::Proxy,
      p::cls::SecurityDomain,  // proxies and security domains
  };
  // Written classes without instances have a class size only.
  const std::set<uint32_t> classOnly = {
      p::cls::Security,
      p::cls::ObjectEncoding,
      p::cls::FSCommand,
      p::cls::Trace,  // statics
      p::cls::ExternalInterface,
      p::cls::CustomActions,
      p::cls::Capabilities,  // statics
      p::cls::Accessibility,
      p::cls::XMLUI,
      p::cls::System,  // statics
      p::cls::Keyboard,
      p::cls::Microphone,  // a static class, and one that refuses instances
      p::cls::Mouse,
      p::cls::Multitouch,  // statics
      p::cls::SoundMixer,  // statics; its instances are plain
      p::cls::Utils3D,
      p::cls::Camera,  // a static class, and one that refuses instances
      p::cls::URLRequestDefaults,
      p::cls::URLVariables,  // plain or no instances
      p::cls::TextRenderer,  // statics
      p::cls::XMLNode,       // escapeXML; its instances are plain
  };
  // The table has no length of its own: a row with a negative classId ends it. That test comes
  // before the casts to uint32_t in the body, which would turn a negative id into a huge number.
  for (const AotNativeClassEntry* e = p::kNativeClasses; e->classId >= 0; ++e) {
    // Membership in classOnly lifts the demand for an instance size but does not forbid one. A
    // class listed there needs to be in written as well: with a creator and a class size it counts
    // as sized, and the comparison below would then fail.
    const bool only = classOnly.count(uint32_t(e->classId)) == 1;
    // A written entry has a creator and a class size, and an instance size unless the class is in
    // classOnly. Timer, for example, needs both sizes, while System passes with an instance size
    // of 0.
    const bool sized = e->creator && e->classSize > 0 && (only || e->instanceSize > 0);
    // An equality of two truths, so it works both ways: a row for a written class must be sized,
    // and a row for any other class must not be. Writing the native types of a class therefore
    // means adding it to written in the same change.
    EXPECT_EQ(sized, written.count(uint32_t(e->classId)) == 1) << "class " << e->classId;
  }
  // A copy of the generated list of pending classes. The loop below adds the written ones to it,
  // so from there on the set stands for every class with a native entry, of either kind.
  std::set<uint32_t> pending(p::kPendingNativeClasses.begin(), p::kPendingNativeClasses.end());
  for (uint32_t n : written) {
    // Has to be asked before the insert on the next line, after which every written number would
    // be found. It catches a class whose types are written but which the generated list still
    // calls pending.
    EXPECT_FALSE(pending.count(n)) << "class " << n;
    pending.insert(n);
  }
  // Filled for placeholders too, since the number is recorded before the placeholder test; the
  // reverse check after the loop needs the full list.
  std::set<uint32_t> registered;
  std::string remaining;
  for (const RegisteredRow& r : kRegistered) {
    registered.insert(r.number);
    // A placeholder has neither the expected name nor a native entry, so it gets the opposite
    // check and skips the two below. Once the real class is declared under that number, the row
    // moves to the stricter checks with no edit here.
    if (isPlaceholder(r.number)) {
      EXPECT_FALSE(pending.count(r.number)) << r.name;
      // Collected for the printed line only; a number that lands here does not fail the test.
      remaining += " " + std::to_string(r.number);
      continue;
    }
    // Catches a class declared under another class's number: the native entry would still be found
    // by number, but it would belong to a class of a different name.
    EXPECT_EQ(qualifiedName(r.number), r.name);
    // Reached only for declared classes. The set holds pending and written numbers together by
    // now, so either kind of entry is enough.
    EXPECT_TRUE(pending.count(r.number)) << r.name << " has a pending or written native entry";
  }
  // The reverse direction. The loop above shows that each declared row has an entry; this shows
  // that no entry lies outside the rows. Together they make the set equal to the registered
  // classes that are not placeholders.
  for (uint32_t n : pending) EXPECT_TRUE(registered.count(n)) << "class " << n << " has no native side";
  // The first count covers pending and written entries together, because the written ones were
  // merged into the set; the count in brackets is the written ones alone. When the checks above
  // hold, the first count and the numbers listed at the end add up to 166.
  std::cout << "registered classes declared: " << pending.size() << " of 166 (" << written.size()
            << " with native types); not yet declared:" << remaining << "\n";
}

// What the block declares so far: every class and script number is taken,
// by a declaration or by a placeholder.
TEST_F(PlayerCensusTest, ReportsDeclaredClassesAndPlaceholders) {
  // An ASSERT rather than an EXPECT, because the loop below indexes up to 417 and would run past
  // the end of a shorter table.
  ASSERT_EQ(pool->classes.length(), 418u);
  // Compared with the parsed block; the static_assert near the top compares only the generated
  // constant, so the two together tie the constant to what the block holds.
  ASSERT_EQ(pool->scripts.length(), 400u);
  uint32_t declared = 0;
  // A placeholder adds 0 and any other class adds 1, so the sum is the number of real
  // declarations.
  for (uint32_t i = 0; i < 418; ++i) declared += isPlaceholder(i) ? 0 : 1;
  // 404 of 418 leaves 14 placeholders. The number is exact in both directions, so declaring a
  // class in place of a placeholder means raising it by one.
  EXPECT_EQ(declared, 404u);
  // Printed even when the count above differs, since EXPECT does not end the test; the line then
  // shows the actual numbers.
  std::cout << "classes declared: " << declared << " of 418 (" << 418 - declared << " placeholders)\n";
}

}  // namespace
}  // namespace velmora::test
