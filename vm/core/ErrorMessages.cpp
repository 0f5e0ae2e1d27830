// The virtual machine's error message texts, English only, and the search
// of their index. The texts are byte-exact: callers and tests compare them
// whole, placeholders %1, %2 and %3 included.
#include "vm/core/ErrorMessages.h"

#include "vm/core/AvmCore.h"

namespace velmora {

const ErrorIndexEntry kVmErrorIndex[kVmErrorCount + 1] = {
    {1000, 0}, {1001, 1}, {1002, 2}, {1003, 3}, {1004, 4}, {1005, 5}, {1006, 6}, {1007, 7}, {1008, 8},
    {1009, 9}, {1010, 10}, {1011, 11}, {1012, 12}, {1013, 13}, {1014, 14}, {1015, 15}, {1016, 16}, {1017, 17},
    {1018, 18}, {1019, 19}, {1020, 20}, {1021, 21}, {1022, 22}, {1023, 23}, {1024, 24}, {1025, 25},
    {1026, 26}, {1027, 27}, {1028, 28}, {1029, 29}, {1030, 30}, {1031, 31}, {1032, 32}, {1033, 33},
    {1034, 34}, {1035, 35}, {1037, 36}, {1038, 37}, {1039, 38}, {1040, 39}, {1041, 40}, {1042, 41},
    {1043, 42}, {1044, 43}, {1045, 44}, {1046, 45}, {1047, 46}, {1049, 47}, {1050, 48}, {1051, 49},
    {1052, 50}, {1053, 51}, {1054, 52}, {1056, 53}, {1057, 54}, {1058, 55}, {1059, 56}, {1060, 57},
    {1061, 58}, {1063, 59}, {1064, 60}, {1065, 61}, {1066, 62}, {1067, 63}, {1068, 64}, {1069, 65},
    {1070, 66}, {1071, 67}, {1072, 68}, {1073, 69}, {1074, 70}, {1075, 71}, {1076, 72}, {1077, 73},
    {1078, 74}, {1079, 75}, {1080, 76}, {1081, 77}, {1082, 78}, {1083, 79}, {1084, 80}, {1085, 81},
    {1086, 82}, {1087, 83}, {1088, 84}, {1089, 85}, {1090, 86}, {1091, 87}, {1092, 88}, {1093, 89},
    {1094, 90}, {1095, 91}, {1096, 92}, {1097, 93}, {1098, 94}, {1100, 95}, {1101, 96}, {1102, 97},
    {1103, 98}, {1104, 99}, {1107, 100}, {1108, 101}, {1109, 102}, {1110, 103}, {1111, 104}, {1112, 105},
    {1113, 106}, {1114, 107}, {1115, 108}, {1116, 109}, {1117, 110}, {1118, 111}, {1119, 112}, {1120, 113},
    {1121, 114}, {1122, 115}, {1123, 116}, {1124, 117}, {1125, 118}, {1126, 119}, {1127, 120}, {1128, 121},
    {1500, 122}, {1501, 123}, {1502, 124}, {1503, 125}, {1504, 126}, {1505, 127}, {1506, 128}, {1507, 129},
    {1508, 130}, {1509, 131}, {1510, 132},
    {0, 0},
};

const char* const kVmErrorTexts[kVmMessageLanguageCount * kVmErrorCount] = {
    "The system is out of memory.",  // 1000
    "The method %1 is not implemented.",  // 1001
    // 1002
    ("Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of "
     "0 to 20. Specified value is not within expected range."),
    "The radix argument must be between 2 and 36; got %1.",  // 1003
    "Method %1 was invoked on an incompatible object.",  // 1004
    "Array index is not a positive integer (%1).",  // 1005
    "%1 is not a function.",  // 1006
    "Instantiation attempted on a non-constructor.",  // 1007
    "%1 is ambiguous; Found more than one matching binding.",  // 1008
    "Cannot access a property or method of a null object reference.",  // 1009
    "A term is undefined and has no properties.",  // 1010
    "Method %1 contained illegal opcode %2 at offset %3.",  // 1011
    "The last instruction exceeded code size.",  // 1012
    "Cannot call OP_findproperty when scopeDepth is 0.",  // 1013
    "Class %1 could not be found.",  // 1014
    "Method %1 cannot set default xml namespace",  // 1015
    "Descendants operator (..) not supported on type %1.",  // 1016
    "Scope stack overflow occurred.",  // 1017
    "Scope stack underflow occurred.",  // 1018
    "Getscopeobject %1 is out of bounds.",  // 1019
    "Code cannot fall off the end of a method.",  // 1020
    "At least one branch target was not on a valid instruction in the method.",  // 1021
    "Type void may only be used as a function return type.",  // 1022
    "Stack overflow occurred.",  // 1023
    "Stack underflow occurred.",  // 1024
    "An invalid register %1 was accessed.",  // 1025
    "Slot %1 exceeds slotCount=%2 of %3.",  // 1026
    "Method_info %1 exceeds method_count=%2.",  // 1027
    "Disp_id %1 exceeds max_disp_id=%2 of %3.",  // 1028
    "Disp_id %1 is undefined on %2.",  // 1029
    "Stack depth is unbalanced. %1 != %2.",  // 1030
    "Scope depth is unbalanced. %1 != %2.",  // 1031
    "Cpool index %1 is out of range %2.",  // 1032
    "Cpool entry %1 is wrong type.",  // 1033
    "Type Coercion failed: cannot convert %1 to %2.",  // 1034
    "Illegal super expression found in method %1.",  // 1035
    "Cannot assign to a method %1 on %2.",  // 1037
    "%1 is already defined.",  // 1038
    "Cannot verify method until it is referenced.",  // 1039
    "The right-hand side of instanceof must be a class or function.",  // 1040
    "The right-hand side of operator must be a class.",  // 1041
    "Not an ABC file.  major_version=%1 minor_version=%2.",  // 1042
    "Invalid code_length=%1.",  // 1043
    "MethodInfo-%1 unsupported flags=%2.",  // 1044
    "Unsupported traits kind=%1.",  // 1045
    "MethodInfo-%1 referenced before definition.",  // 1046
    "No entry point was found.",  // 1047
    "Prototype objects must be vanilla Objects.",  // 1049
    "Cannot convert %1 to primitive.",  // 1050
    "Illegal early binding access to %1.",  // 1051
    "Invalid URI passed to %1 function.",  // 1052
    "Illegal override of %1 in %2.",  // 1053
    "Illegal range or target offsets in exception handler.",  // 1054
    "Cannot create property %1 on %2.",  // 1056
    "%1 can only contain methods.",  // 1057
    "Illegal operand type: %1 must be %2.",  // 1058
    "ClassInfo-%1 is referenced before definition.",  // 1059
    "ClassInfo %1 exceeds class_count=%2.",  // 1060
    "The value %1 cannot be converted to %2 without losing precision.",  // 1061
    "Argument count mismatch on %1. Expected %2, got %3.",  // 1063
    "Cannot call method %1 as constructor.",  // 1064
    "Variable %1 is not defined.",  // 1065
    "The form function('function body') is not supported.",  // 1066
    "Native method %1 has illegal method body.",  // 1067
    "%1 and %2 cannot be reconciled.",  // 1068
    "Property %1 not found on %2 and there is no default value.",  // 1069
    "Method %1 not found on %2",  // 1070
    "Function %1 has already been bound to %2.",  // 1071
    "Disp_id 0 is illegal.",  // 1072
    "Non-override method %1 replaced because of duplicate disp_id %2.",  // 1073
    "Illegal write to read-only property %1 on %2.",  // 1074
    "Math is not a function.",  // 1075
    "Math is not a constructor.",  // 1076
    "Illegal read of write-only property %1 on %2.",  // 1077
    "Illegal opcode/multiname combination: %1<%2>.",  // 1078
    "Native methods are not allowed in loaded code.",  // 1079
    "Illegal value for namespace.",  // 1080
    "Property %1 not found on %2 and there is no default value.",  // 1081
    "No default namespace has been set.",  // 1082
    "The prefix \"%1\" for element \"%2\" is not bound.",  // 1083
    "Element or attribute (\"%1\") does not match QName production: QName::=(NCName':')?NCName.",  // 1084
    "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\".",  // 1085
    "The %1 method only works on lists containing one item.",  // 1086
    "Assignment to indexed XML is not allowed.",  // 1087
    "The markup in the document following the root element must be well-formed.",  // 1088
    "Assignment to lists with more than one item is not supported.",  // 1089
    "XML parser failure: element is malformed.",  // 1090
    "XML parser failure: Unterminated CDATA section.",  // 1091
    "XML parser failure: Unterminated XML declaration.",  // 1092
    "XML parser failure: Unterminated DOCTYPE declaration.",  // 1093
    "XML parser failure: Unterminated comment.",  // 1094
    "XML parser failure: Unterminated attribute.",  // 1095
    "XML parser failure: Unterminated element.",  // 1096
    "XML parser failure: Unterminated processing instruction.",  // 1097
    "Illegal prefix %1 for no namespace.",  // 1098
    "Cannot supply flags when constructing one RegExp from another.",  // 1100
    "Cannot verify method %1 with unknown scope.",  // 1101
    "Illegal default value for type %1.",  // 1102
    "Class %1 cannot extend final base class.",  // 1103
    "Attribute \"%1\" was already specified for element \"%2\".",  // 1104
    "The ABC data is corrupt, attempt to read out of bounds.",  // 1107
    "The OP_newclass opcode was used with the incorrect base class.",  // 1108
    "Attempt to directly call unbound function %1 from method %2.",  // 1109
    "%1 cannot extend %2.",  // 1110
    "%1 cannot implement %2.",  // 1111
    "Argument count mismatch on class coercion.  Expected 1, got %1.",  // 1112
    "OP_newactivation used in method without NEED_ACTIVATION flag.",  // 1113
    "OP_getglobalslot or OP_setglobalslot used with no global scope.",  // 1114
    "%1 is not a constructor.",  // 1115
    "second argument to Function.prototype.apply must be an array.",  // 1116
    "Invalid XML name: %1.",  // 1117
    "Illegal cyclical loop between nodes.",  // 1118
    "Delete operator is not supported with operand of type %1.",  // 1119
    "Cannot delete property %1 on %2.",  // 1120
    "Method %1 has a duplicate method body.",  // 1121
    "Interface method %1 has illegal method body.",  // 1122
    "Filter operator not supported on type %1.",  // 1123
    "OP_hasnext2 requires object and index to be distinct registers.",  // 1124
    "The index %1 is out of range %2.",  // 1125
    "Cannot change the length of a fixed Vector.",  // 1126
    "Type application attempted on a non-parameterized type.",  // 1127
    "Incorrect number of type parameters for %1. Expected %2, got %3.",  // 1128
    "Error occurred opening file %1.",  // 1500
    "Error occurred writing to file %1.",  // 1501
    "A script has executed for longer than the default timeout period of 15 seconds.",  // 1502
    "A script failed to exit after 30 seconds and was terminated.",  // 1503
    "End of file.",  // 1504
    "The string index %1 is out of bounds; must be in range %2 to %3.",  // 1505
    "The specified range is invalid.",  // 1506
    "Argument %1 cannot be null.",  // 1507
    "The value specified for argument %1 is invalid.",  // 1508
    "There was an error decompressing the data.",  // 1509
    "When the callback argument is a method of a class, the optional this argument must be null.",  // 1510
};

int32_t findErrorIndex(int32_t id, const ErrorIndexEntry* index, uint32_t count) {
  int32_t low = 0;
  int32_t high = static_cast<int32_t>(count) - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    if (index[middle].id == id) return middle;
    if (id < index[middle].id) high = middle - 1;
    else low = middle + 1;
  }
  return -1;
}

String* findErrorText(AvmCore* core, int32_t id, const ErrorIndexEntry* index, const char* const* bank,
                      uint32_t count) {
  const int32_t at = findErrorIndex(id, index, count);
  if (at < 0) return nullptr;
  const auto* text = reinterpret_cast<const uint8_t*>(bank[index[at].textIndex]);
  return core->newStringFromUtf8WithLength(text, -1);
}

}  // namespace velmora
