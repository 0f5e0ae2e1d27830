// The fields of an SQLResult as its constructor stores them: the rows (null
// for none), the count of changed rows as a uint by ToUint32, the complete
// flag and the last inserted row id. The statement's natives fill a result
// made for every run with it, without a call of the constructor.
#pragma once

namespace velmora {
class ArrayObject;
class AvmCore;
class ScriptObject;
}  // namespace velmora

namespace velmora::abc::player {

void storeSQLResultFields(AvmCore* core, ScriptObject* result, ArrayObject* data, double rowsAffected,
                          bool complete, double rowID);

}  // namespace velmora::abc::player
