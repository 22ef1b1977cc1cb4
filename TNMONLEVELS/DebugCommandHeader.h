#pragma once

// The 16-byte little-endian header of every message on the monitor channel, followed by
// ExtraLen bytes of extra data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum DebugCommand : uint16_t {
  DBGCMD_SET_LEVEL = 1203,
  DBGCMD_MODULE_LIST = 2750,
};

struct DebugCommandHeader {
  static constexpr uint16_t kMagic = 0xABCD;
  static constexpr std::size_t kSize = 16;

  uint16_t Magic = kMagic;
  uint16_t Command = 0;
  uint32_t Param1 = 0;
  uint32_t Param2 = 0;
  uint16_t Param3 = 0;
  uint16_t ExtraLen = 0;

  void Encode(uint8_t* out) const;  // writes kSize bytes
  static DebugCommandHeader Decode(const uint8_t* in);

  // A whole message: header (ExtraLen from extra's size) and the extra data.
  static std::vector<uint8_t> BuildMessage(uint16_t command, const std::vector<uint8_t>& extra);
  // The request for the module list: header only.
  static std::vector<uint8_t> BuildModuleListRequest();
  // A level command: the text "component\module;level;type" and its terminating zero.
  static std::vector<uint8_t> BuildSetLevel(const std::string& text);
};
