/*
 * Converts message headers to and from 16 little-endian bytes and assembles whole messages. Both
 * request builders go through BuildMessage, which sets the length and calls Encode; Decode is the
 * inverse. Shifting byte by byte keeps the layout independent of the host's byte order and of
 * struct padding.
 */
#include "DebugCommandHeader.h"

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void DebugCommandHeader::Encode(uint8_t* out) const {
  Put16(out, Magic);
  Put16(out + 2, Command);
  Put32(out + 4, Param1);
  Put32(out + 8, Param2);
  Put16(out + 12, Param3);
  Put16(out + 14, ExtraLen);
}

// Needs kSize readable bytes and takes Magic as it comes, without comparing it with kMagic.
DebugCommandHeader DebugCommandHeader::Decode(const uint8_t* in) {
  DebugCommandHeader h;
  h.Magic = Get16(in);
  h.Command = Get16(in + 2);
  h.Param1 = Get32(in + 4);
  h.Param2 = Get32(in + 8);
  h.Param3 = Get16(in + 12);
  h.ExtraLen = Get16(in + 14);
  return h;
}

std::vector<uint8_t> DebugCommandHeader::BuildMessage(uint16_t command,
                                                      const std::vector<uint8_t>& extra) {
  DebugCommandHeader h;
  h.Command = command;
  h.ExtraLen = static_cast<uint16_t>(extra.size());
  // The buffer and the copy below both use the 16-bit ExtraLen, so header and body agree in
  // length.
  std::vector<uint8_t> message(kSize + h.ExtraLen);
  h.Encode(message.data());
  std::copy(extra.begin(), extra.begin() + h.ExtraLen, message.begin() + kSize);
  return message;
}

std::vector<uint8_t> DebugCommandHeader::BuildModuleListRequest() {
  return BuildMessage(DBGCMD_MODULE_LIST, {});
}

std::vector<uint8_t> DebugCommandHeader::BuildSetLevel(const std::string& text) {
  std::vector<uint8_t> extra(text.begin(), text.end());
  // The zero counts towards ExtraLen: "a\b;3;1" has 7 characters, giving ExtraLen 8 and a 24-byte
  // message.
  extra.push_back(0);
  return BuildMessage(DBGCMD_SET_LEVEL, extra);
}
