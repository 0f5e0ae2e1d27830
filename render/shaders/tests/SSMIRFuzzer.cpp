// libFuzzer entry: instruction arrays made from the input's bytes run over
// small buffers of exactly the size their descriptors name, so that any
// access outside a register file, the control stack or a pixel buffer is a
// sanitizer report. Operand fields are taken modulo a range a little wider
// than the register file, so that most programs pass the load-time check
// and the ones that do not still probe its edges.
#include <cstring>
#include <vector>

#include "render/shaders/SSMIR.h"

namespace {

using shaders::ShaderInputDescriptor;

constexpr size_t kSettingsBytes = 6, kInstructionBytes = 11;

// A buffer of width x height pixels of the kind, top-down or bottom-up.
struct Buffer {
  std::vector<uint8_t> bytes;
  ShaderInputDescriptor descriptor;

  Buffer(int width, int height, uint8_t kind, int channels, bool bottomUp, uint8_t fill) {
    const int pixel = kind == 0 ? 4 : kind == 1 ? 8 : kind == 2 ? channels * 4 : 4;
    const int stride = width * pixel + (bottomUp ? 0 : 4);
    bytes.assign(size_t((height - 1) * stride + width * pixel), fill);
    uint8_t* first = bytes.data() + (bottomUp ? (height - 1) * stride : 0);
    descriptor = {int16_t(width), int16_t(height), kind, int8_t(channels), bottomUp ? -stride : stride,
                  first};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingsBytes) return 0;
  const int lanes = 1 + data[0] % 4, rows = 1 + (data[0] >> 2) % 4;
  const int32_t highest = data[1] % 24;
  const int32_t span = highest + 1 + shaders::SSMIR::kStateRegisters + 4;
  Buffer output(5, 3, data[2] % 4, 1 + (data[2] >> 2) % 4, (data[2] & 0x40) != 0, 0);
  Buffer input(3, 2, (data[3] >> 1) % 3, 1 + (data[3] >> 3) % 4, (data[3] & 0x80) != 0, data[4]);

  std::vector<shaders::ShaderInstruction> program(1);
  for (size_t at = kSettingsBytes; at + kInstructionBytes <= size; at += kInstructionBytes) {
    const uint8_t* b = data + at;
    shaders::ShaderInstruction in;
    in.opcode = uint8_t(b[0] % 144);
    in.filter = b[1];
    in.mask = b[2];
    in.input = uint8_t(b[3] % 18);
    in.d = b[4] % span;
    in.r = in.opcode == shaders::kShaderIf ? b[5] % 4 : b[5] % span;
    in.l = b[6] % span;
    if (in.opcode == shaders::kShaderConstant) std::memcpy(&in.f, b + 7, 4);
    else in.f = uint32_t(b[7] % span);
    program.push_back(in);
  }
  program[0] = {shaders::kShaderHeader, 0, 0, 0, int32_t(program.size()), 4, highest, 0};

  std::array<ShaderInputDescriptor, shaders::SSMIR::kInputs> inputs{};
  inputs[0] = output.descriptor;
  inputs[1] = input.descriptor;
  if (data[3] & 1) inputs[2] = input.descriptor;
  shaders::SSMIR shader(program, inputs);

  // Output centres, and input coordinates that reach past every edge.
  static constexpr float kCoordinates[8] = {-1e30f, -2.5f, 0.5f,  1.75f,
                                            2.999f, 7.0f,  1e30f, __builtin_nanf("")};
  for (int k = 0; k < 3; ++k) {
    shaders::ShaderCoordinateRecord& record = shader.record(k);
    for (int i = 0; i < 4; ++i) {
      record.x[i] = record.rowX[i] = k == 0 ? 0.5f + float(i) : kCoordinates[(data[5] + i) % 8];
      record.y[i] = record.rowY[i] = k == 0 ? 0.5f : kCoordinates[(data[5] / 8 + i) % 8];
    }
    record.a = 1, record.d = 1;
  }
  shader.record(1).flags = (data[5] & 0x40) ? shaders::kRecordDirect : 0;
  shader.record(1).flags |= (data[5] & 0x80) ? shaders::kRecordFixed : 0;
  shader.run(5, rows, lanes);
  return 0;
}
