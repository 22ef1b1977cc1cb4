#pragma once

// The node-creating commands the main tree and the node-status tabs both carry: each New
// command with the node kind it creates, and the New Service commands with the kinds of item
// the service goes under. Kinds are NodeTypeMask values (high word, low word).

#include <cstdint>

namespace nodecommands {

constexpr uint64_t Kind(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }

struct NewNode {
  unsigned id;
  uint64_t kind;
};
inline constexpr NewNode kNewNodes[] = {
    {33051, Kind(0, 0x200)},   {33132, Kind(0x80000, 0)},   {33066, Kind(0x1, 0)},
    {33142, Kind(0, 0x10000)}, {33145, Kind(0, 0x2000)},    {33049, Kind(0, 0x80000000)},
    {33130, Kind(0x80, 0)},    {33050, Kind(0, 0x1000000)}, {33048, Kind(0, 0x40000000)},
    {32807, Kind(0, 0x1)},     {32804, Kind(0, 0x20000)},   {33062, Kind(0x2, 0)},
    {33080, Kind(0x10, 0)},    {33134, Kind(0x4000, 0)},    {33081, Kind(0, 0x4)},
    {33084, Kind(0, 0x10)},    {33088, Kind(0, 0x40)},
};
constexpr unsigned ID_NEW_ORBIS_PRO = 33132;
constexpr uint64_t kBandwidthGroupKind = Kind(0x200000, 0);

struct NewService {
  unsigned id;
  uint64_t kind;
  uint64_t parents;
};
inline constexpr NewService kNewServices[] = {
    {33043, Kind(0, 0x20000000), Kind(0x400, 0x1000)},
    {33044, Kind(0, 0x100), Kind(0x1400001, 0x400)},
};

}  // namespace nodecommands
