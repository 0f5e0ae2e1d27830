// The classic NetGroup native (see the header): the group made and joined
// for a script group, and each operation on it.
#include "classic/natives/NetGroupNatives.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptObject.h"
#include "net/media/connection/NetGroup.h"
#include "player/util/PlumoString.h"

namespace classic {

namespace {

ScriptObject* groupObjectOf(const ScriptAtom& atom) {
  return atom.kind() == kAtomObject ? objectOfAtom(atom) : nullptr;
}

// Text of a classic value in its own code page; none for undefined and
// null.
std::optional<std::string> groupText(ClassicNativeCall& call, const ScriptAtom& value) {
  if (value.kind() == kAtomUndefined || value.kind() == kAtomNull) return std::nullopt;
  player::PlumoString text;
  call.player->calls().atomToPlumoString(value, text);
  return text.textOrEmpty();
}

std::string groupTextOrEmpty(ClassicNativeCall& call, const ScriptAtom& value) {
  return groupText(call, value).value_or(std::string());
}

// The value's AMF0 bytes, written by the classic codec.
std::vector<uint8_t> amf0Bytes(ClassicMediaConnections& media, const ScriptAtom& value) {
  TCScriptVariableParser writer(media.amfHost(), false);
  ScriptAtom copy;
  ScriptAtom::assign(copy, value);
  writer.writeValue(copy, true);
  ScriptAtom::setUndefined(copy);
  TCBuffer& bytes = writer.buffer();
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.position());
}

// A number as an object index: the fraction dropped, below 0 or not a
// number 0, above the range its largest value.
uint64_t blockIndex(ClassicNativeCall& call, const ScriptAtom& value) {
  const double number = call.player->calls().atomToNumber(value);
  if (!(number >= 0)) return 0;
  if (number >= 18446744073709551616.0) return UINT64_MAX;
  return uint64_t(std::trunc(number));
}

void setText(ClassicNativeCall& call, const std::string& text) {
  ClassicPlayerServices& services = call.player->services();
  ScriptAtom::setUndefined(call.result);
  ScriptAtom::initStringFromText(call.result, services, text.c_str(), services.codeVersion());
}

// Forgets the classic object's link to its group: no callback, no data,
// the plain kind.
void unlinkGroup(ScriptObject* object) {
  object->setNativeCallback(nullptr);
  object->setNativeData(nullptr);
  object->setKind(kPlainObjectKind);
}

// The classic object of a group as its group sees it. A plain group's
// statuses go to the object's "onStatus" (a script group's go to the
// script group, so this object delivers none of them); when the group
// goes first (its connection closed) it unlinks the object, which then
// finds no group.
class ClassicGroupObject final : public net::GroupScriptObject {
 public:
  ClassicGroupObject(ClassicNatives& natives, ScriptObject* object) : m_natives(natives), m_object(object) {}
  // A new information object (code, level, the description when given,
  // the extra field: the group's field is this object) to "onStatus";
  // whether the object had one.
  bool deliverStatus(const net::StatusEvent& event) override {
    ClassicPlayerServices& services = m_natives.services();
    HeldAtom self, info, result;
    ScriptAtom::setObject(self.atom, m_object, services);
    ScriptObject* record = newScriptObject(services, 0);
    if (!record) return false;
    ScriptAtom::setObject(info.atom, record, services);
    m_natives.setInstanceOfGlobalClass(record, "Object", false);
    setText(record, "code", event.code);
    setText(record, "level", event.level);
    if (!event.description.empty()) setText(record, "description", event.description);
    if (!event.field.empty() && event.fieldTarget)
      record->setVariableNamed(std::string(event.field).c_str(), self.atom, 0);
    else if (!event.field.empty()) setText(record, event.field, event.fieldText);
    for (const net::StatusValue& value : event.values) {
      if (!setValue(record, value)) return false;
    }
    return callObjectHandler(m_natives, m_object, "onStatus", info.atom, result.atom);
  }
  void clearNativeData() override {
    unlinkGroup(m_object);
    delete this;
  }

 private:
  void setText(ScriptObject* record, std::string_view name, std::string_view text) {
    ClassicPlayerServices& services = m_natives.services();
    HeldAtom value;
    ScriptAtom::initStringFromText(value.atom, services, std::string(text).c_str(), services.codeVersion());
    record->setVariableNamed(std::string(name).c_str(), value.atom, 0);
  }

  // One value of a group event; false for a peer's message that does not
  // decode (the event is dropped) or when no codec can read it.
  bool setValue(ScriptObject* record, const net::StatusValue& value) {
    ClassicPlayerServices& services = m_natives.services();
    HeldAtom atom;
    switch (value.kind) {
      case net::StatusValue::kText:
        setText(record, value.name, value.text);
        return true;
      case net::StatusValue::kNumber:
        ScriptAtom::setNumber(atom.atom, value.number, services);
        break;
      case net::StatusValue::kBoolean:
        ScriptAtom::setBoolean(atom.atom, value.boolean);
        break;
      case net::StatusValue::kMessage: {
        ClassicMediaConnections* media = m_natives.host().mediaConnections();
        if (!media) return false;
        TCScriptVariableParser reader(value.message.data(), value.message.size(), media->amfHost(), false);
        if (reader.readValue(atom.atom, true) == TCScriptVariableParser::kRefused || reader.buffer().failed())
          return false;
        break;
      }
    }
    record->setVariableNamed(std::string(value.name).c_str(), atom.atom, 0);
    return true;
  }

  ClassicNatives& m_natives;
  ScriptObject* m_object;
};

// The classic object is destroyed: the group leaves its connection.
void removeGroup(ScriptObject* object, void* data) {
  unlinkGroup(object);
  net::NetGroup::removeFromConnection(static_cast<net::NetGroup*>(data));
}

void constructGroup(ClassicNativeCall& call, ScriptObject* object, velmora::ScriptGroup* scriptGroup,
                    net::PeerGroupPolicy* policy) {
  net::NetConnection* connection = classicCoreConnection(groupObjectOf(call.arg(2)));
  if (!connection) return;
  velmora::NetGroupPlus* group = velmora::NetGroupPlus::create(nullptr, connection, scriptGroup);
  if (!group) return;
  group->setPolicy(policy);
  bindClassicGroup(*call.player, object, group);
  connection->attachGroup(group);
  const ScriptAtom& specifier = call.arg(3);
  if (specifier.kind() != kAtomString) return;
  group->join(groupText(call, specifier));
}

void runOperation(ClassicNativeCall& call, ClassicMediaConnections& media, net::NetGroup& group) {
  ClassicPlayerServices& services = call.player->services();
  switch (call.methodIndex) {
    case kNetGroupClose:
      group.close();
      return;
    case kNetGroupPost: {
      const std::optional<std::string> id = group.post(amf0Bytes(media, call.arg(0)));
      if (!id) return ScriptAtom::setNull(call.result);
      return setText(call, *id);
    }
    case kNetGroupSendToNearest:
      return setText(call, group.sendToNearest(
                               amf0Bytes(media, call.arg(0)), groupTextOrEmpty(call, call.arg(1)),
                               groupTextOrEmpty(call, call.arg(2)), groupTextOrEmpty(call, call.arg(3))));
    case kNetGroupSendToNeighbor:
      return setText(
          call, group.sendToNeighbor(amf0Bytes(media, call.arg(0)), groupTextOrEmpty(call, call.arg(1))));
    case kNetGroupGetReceiveMode:
      return setText(call, group.receiveMode());
    case kNetGroupSetReceiveMode:
      return group.setReceiveMode(groupTextOrEmpty(call, call.arg(0)));
    case kNetGroupGetEstimatedMemberCount:
      return ScriptAtom::setNumber(call.result, group.estimatedMemberCount(), services);
    case kNetGroupGetNeighborCount:
      return ScriptAtom::setNumber(call.result, group.neighborCount(), services);
    case kNetGroupGetLocalCoverageFrom:
      return setText(call, group.localCoverageFrom());
    case kNetGroupGetLocalCoverageTo:
      return setText(call, group.localCoverageTo());
    case kNetGroupGetReplicationStrategy:
      return setText(call, group.replicationStrategy());
    case kNetGroupSetReplicationStrategy:
      return group.setReplicationStrategy(groupTextOrEmpty(call, call.arg(0)));
    case kNetGroupUpdateHaveBlocks:
    case kNetGroupUpdateWantBlocks: {
      const bool add = call.player->calls().atomToBoolean(call.arg(0));
      const uint64_t first = blockIndex(call, call.arg(1));
      const uint64_t last = blockIndex(call, call.arg(2));
      if (call.methodIndex == kNetGroupUpdateHaveBlocks) return group.updateHaveBlocks(add, first, last);
      return group.updateWantBlocks(add, first, last);
    }
    case kNetGroupWriteRequestedBlock:
      return group.writeRequestedBlock(call.player->calls().atomToInt32(call.arg(0)),
                                       amf0Bytes(media, call.arg(1)));
    case kNetGroupDenyRequestedBlock:
      return group.denyRequestedBlock(call.player->calls().atomToInt32(call.arg(0)));
    case kNetGroupAddNeighbor:
      return ScriptAtom::setBoolean(call.result,
                                    group.addNeighbor(groupTextOrEmpty(call, call.arg(0))) ? 1 : 0);
    case kNetGroupAddMemberHint:
      return ScriptAtom::setBoolean(call.result,
                                    group.addMemberHint(groupTextOrEmpty(call, call.arg(0))) ? 1 : 0);
    default:
      return;  // 351, 352 and every other number do nothing
  }
}

}  // namespace

void runNetGroupNative(ClassicNativeCall& call, ClassicMediaConnections& media,
                       net::PeerGroupPolicy* policy) {
  if (call.methodIndex == kNetGroupConstruct) {
    ScriptObject* arguments = groupObjectOf(call.arg(0));
    ScriptObject* object = groupObjectOf(call.arg(1));
    // Only the script side's carrier holds a script group.
    if (!arguments || arguments->kind() != kGroupScriptPeerKind || !object) return;
    constructGroup(call, object, static_cast<velmora::ScriptGroup*>(arguments->nativeData()), policy);
    return;
  }
  ScriptObject* object = groupObjectOf(call.thisValue);
  if (!object || object->kind() != kNetGroupObjectKind) return;
  auto* group = static_cast<net::NetGroup*>(object->nativeData());
  if (!group) return;
  if (call.methodIndex != kNetGroupClose && group->operationRefused()) {
    if (velmora::ScriptGroup* script = group->scriptGroup()) script->refuseOperation();
    return;
  }
  runOperation(call, media, *group);
}

void bindClassicGroup(ClassicNatives& natives, ScriptObject* object, net::NetGroup* group) {
  group->setScriptObject(new ClassicGroupObject(natives, object));
  object->replaceNativeData(kNetGroupObjectKind, group, &removeGroup);
}

void releaseClassicGroup(ScriptObject* object) {
  if (!object || object->kind() != kNetGroupObjectKind || !object->nativeData()) return;
  auto* group = static_cast<net::NetGroup*>(object->nativeData());
  unlinkGroup(object);
  net::NetGroup::removeFromConnection(group);
}

}  // namespace classic
