// The writer's records against an independent python3 bit writer: each case
// is one line of a table, encoded here and by record_cases.py from the same
// numbers, and the bytes must agree. The table aims at the width rules:
// zero fields, sign bits at the edge of a width, the widest value of a group
// deciding the group's width, long tag headers from 63 bytes.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/moviewriter/Records.h"
#include "tools/moviewriter/Shape.h"
#include "tools/moviewriter/Tag.h"
#include "tools/moviewriter/TagEncoders.h"
#include "base/tests/ExternalTool.h"

namespace moviewriter::test {
namespace {

const char* const kCases[] = {
    "rect:0,6400,0,9600",
    "rect:0,0,0,0",
    "rect:-1,0,0,1",
    "rect:-16384,16383,-200,7",
    "rect:-1073741824,1073741823,0,0",
    "matrix:0,0,0,0,0,0,0,0",
    "matrix:0,0,0,0,0,0,880,5060",
    "matrix:1,159900,186660,0,0,0,880,5060",
    "matrix:1,48554,48554,0,0,0,5430,9128",
    "matrix:1,-65536,65536,1,32768,-32768,-12071,-1",
    "matrix:1,65536,65536,1,0,0,-1,1",
    "cxform:1,0,0,256,256,256,256,0,0,0,0",
    "cxform:1,1,0,256,128,-256,255,0,0,0,0",
    "cxform:1,1,1,256,256,256,256,-255,0,255,-1",
    "cxform:0,0,1,0,0,0,0,10,-20,30,0",
    "eu32:0",
    "eu32:127",
    "eu32:128",
    "eu32:16384",
    "eu32:4294967295",
    "fields:0,5,31,1,7,-64,1,7,63,0,1,1",
    "fields:1,32,-2147483648,0,32,4294967295",
    "fields:0,3,5",
    "tagheader:1,0,0",
    "tagheader:26,62,0",
    "tagheader:26,63,0",
    "tagheader:2,10,1",
    "tagheader:36,2258121,0",
    "shape:255,255,255,0,0,0,1,6400,0,1,6400,9600,1,0,9600,1,0,0",
    "shape:51,153,255,0,-3200,-4800,1,3200,4800,2,3300,4800,3400,4700,1,3400,-8192,0,1,1,1,1,1",
    "shape:0,0,0,0,5,5,2,5,5,5,5,1,-65000,65000",
    "place2:1,94,0,-1,0,0",
    "place2:2,88,0,-1,880,5060,month_Lists",
    "place2:9,5,1,3,14221,9131,back_to_farv",
    "place2:3,-1,1,14,-20,0",
    "symbols:76,-1,94,pz.containers.UILoader,3,pz.core.ComponentShim,0,Tidewell_plm.MainTimeline",
    "symbols:76,9,1,A",
    "symbols:56,-1,7,focusRectSkin",
    "symbols:76,-1",
    "import2:lib.swf,-1,4,Skin,5,Icon",
    "scene:1,0,Scene 1,1,0,main_form",
    "scene:2,0,a,200,b,0",
    "button2:47,3,12,1,0,0,4,13,1,-1221,-851,8,12,1,0,0",
    "place3:5,9,a.B,-1,-1,-1",
    "place3:5,9,pz.controls.Button,3,1,0",
    "grid:87,140,1500,100,320",
    "grid:25,21,160,100,960",
};

std::vector<std::string> fieldsOf(const std::string& rest) {
  std::vector<std::string> fields;
  std::stringstream in(rest);
  std::string part;
  while (std::getline(in, part, ',')) fields.push_back(part);
  return fields;
}

// Id and name pairs from fields[from] on.
std::vector<Symbol> symbolsOf(const std::vector<std::string>& f, size_t from) {
  std::vector<Symbol> out;
  for (size_t i = from; i + 1 < f.size(); i += 2) out.push_back({uint16_t(std::stoi(f[i])), f[i + 1]});
  return out;
}

std::optional<uint16_t> declared(const std::string& field) {
  const int v = std::stoi(field);
  return v < 0 ? std::nullopt : std::optional<uint16_t>(uint16_t(v));
}

std::vector<uint8_t> encodeCase(const std::string& kind, const std::vector<std::string>& f) {
  BitWriter out;
  std::vector<int64_t> v;
  for (const std::string& field : f) {
    const bool numeric = !field.empty() && field.find_first_not_of("-0123456789") == std::string::npos;
    v.push_back(numeric ? std::stoll(field) : 0);
  }
  auto i32 = [&](size_t i) { return int32_t(v[i]); };
  auto u16 = [&](size_t i) { return uint16_t(v[i]); };
  if (kind == "rect") {
    writeRect(out, {i32(0), i32(1), i32(2), i32(3)});
  } else if (kind == "matrix") {
    Matrix m;
    m.hasScale = v[0] != 0;
    m.scaleX = i32(1);
    m.scaleY = i32(2);
    m.hasRotate = v[3] != 0;
    m.rotateSkew0 = i32(4);
    m.rotateSkew1 = i32(5);
    m.translateX = i32(6);
    m.translateY = i32(7);
    writeMatrix(out, m);
  } else if (kind == "cxform") {
    ColorTransform cx;
    cx.hasMult = v[1] != 0;
    cx.hasAdd = v[2] != 0;
    for (int k = 0; k < 4; ++k) {
      cx.mult[k] = int16_t(v[3 + k]);
      cx.add[k] = int16_t(v[7 + k]);
    }
    writeColorTransform(out, cx, v[0] != 0);
  } else if (kind == "eu32") {
    out.encodedU32(uint32_t(v[0]));
  } else if (kind == "fields") {
    for (size_t k = 0; k + 2 < v.size(); k += 3) {
      if (v[k] != 0) {
        out.sb(i32(k + 2), int(v[k + 1]));
      } else {
        out.ub(uint32_t(v[k + 2]), int(v[k + 1]));
      }
    }
  } else if (kind == "tagheader") {
    writeTagHeader(out, u16(0), uint32_t(v[1]), v[2] != 0);
  } else if (kind == "shape") {
    ShapeDef shape;
    const int fill = shape.addFill(FillStyle::solid({uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])}));
    bool first = true;
    for (size_t k = 3; k < v.size();) {
      if (v[k] == 0) {
        if (first) shape.fill1(fill);
        first = false;
        shape.moveTo(i32(k + 1), i32(k + 2));
        k += 3;
      } else if (v[k] == 1) {
        shape.lineTo(i32(k + 1), i32(k + 2));
        k += 3;
      } else {
        shape.curveTo(i32(k + 1), i32(k + 2), i32(k + 3), i32(k + 4));
        k += 5;
      }
    }
    shape.write(out, 1);
  } else if (kind == "place2") {
    PlaceObjectRecord p;
    p.depth = u16(0);
    p.move = v[2] != 0;
    p.matrix = Matrix::translate(i32(4), i32(5));
    if (v[1] >= 0) p.characterId = u16(1);
    if (v[3] >= 0) p.ratio = u16(3);
    if (f.size() > 6) p.name = f[6];
    return placeObject2(p).body;
  } else if (kind == "symbols") {
    const auto list = symbolsOf(f, 2);
    return encodeTag(v[0] == 76 ? symbolClass(list, declared(f[1])) : exportAssets(list, declared(f[1])));
  } else if (kind == "import2") {
    return encodeTag(importAssets2(f[0], symbolsOf(f, 2), declared(f[1])));
  } else if (kind == "scene") {
    std::vector<SceneEntry> lists[2];
    size_t i = 0;
    for (auto& list : lists) {
      const size_t n = size_t(v[i]);
      for (size_t k = 0; k < n; ++k) list.push_back({uint32_t(v[i + 1 + 2 * k]), f[i + 2 + 2 * k]});
      i += 1 + 2 * n;
    }
    return encodeTag(defineSceneAndFrameLabelData(lists[0], lists[1]));
  } else if (kind == "button2") {
    std::vector<ButtonRecord> records;
    for (size_t i = 1; i + 4 < v.size(); i += 5) {
      ButtonRecord r;
      r.states = uint8_t(v[i]);
      r.characterId = u16(i + 1);
      r.depth = u16(i + 2);
      r.matrix = Matrix::translate(i32(i + 3), i32(i + 4));
      records.push_back(r);
    }
    return encodeTag(defineButton2(u16(0), records));
  } else if (kind == "place3") {
    PlaceObjectRecord p;
    p.depth = u16(0);
    p.characterId = u16(1);
    p.className = f[2];
    if (v[3] >= 0) p.blendMode = uint8_t(v[3]);
    if (v[4] >= 0) p.bitmapCache = uint8_t(v[4]);
    if (v[5] >= 0) p.visible = uint8_t(v[5]);
    return encodeTag(placeObject3(p));
  } else if (kind == "grid") {
    return encodeTag(defineScalingGrid(u16(0), {i32(1), i32(2), i32(3), i32(4)}));
  } else {
    ADD_FAILURE() << "unknown case kind " << kind;
  }
  return out.take();
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

TEST(RecordsTest, RecordsEqualTheReferenceBitWriter) {
  std::string command = "python3 " PLUMO_TEST_SCRIPTS "/record_cases.py";
  for (const char* c : kCases) command += std::string(" '") + c + "'";
  const auto lines = base::test::runToolLines(command);
  ASSERT_EQ(lines.size(), std::size(kCases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string c = kCases[i];
    const size_t colon = c.find(':');
    EXPECT_EQ(hexOf(encodeCase(c.substr(0, colon), fieldsOf(c.substr(colon + 1)))), lines[i]) << c;
  }
}

// Widths at the edges: the writer's bit counts are what the reference counts too,
// but a wrong count that both agree on would still break readers, so a few are pinned.
TEST(RecordsTest, SignedWidthsIncludeTheSignBit) {
  const struct {
    int32_t value;
    int bits;
  } cases[] = {{0, 0},   {1, 2},  {-1, 1},         {-2, 2},        {63, 7},
               {-64, 7}, {64, 8}, {INT32_MIN, 32}, {INT32_MAX, 32}};
  for (const auto& c : cases) EXPECT_EQ(BitWriter::signedBits(c.value), c.bits) << c.value;
}

}  // namespace
}  // namespace moviewriter::test
