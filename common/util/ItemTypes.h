#pragma once

// The console's item kinds: one bit per kind of tree item, bit 63 for the group (folder)
// item of that kind. One kind is tested by comparing whole values, a family of kinds by
// masks.

#include <cstdint>

using ItemType = uint64_t;

constexpr ItemType ITEM_GROUP_FLAG = 0x8000000000000000ull;

constexpr ItemType ITEM_SERVER = 1ull << 0;
constexpr ItemType ITEM_ZUDOZEROVOZOZ = 1ull << 1;
constexpr ItemType ITEM_TEMPLATE = 1ull << 2;
constexpr ItemType ITEM_HUNTING_GROUP = 1ull << 3;
constexpr ItemType ITEM_H323_ENDPOINT = 1ull << 4;
constexpr ItemType ITEM_LOGIN_REQUEST = 1ull << 5;
constexpr ItemType ITEM_GROUP = 1ull << 6;
constexpr ItemType ITEM_GATEKEEPER = 1ull << 8;
constexpr ItemType ITEM_DESKTOP = 1ull << 9;
constexpr ItemType ITEM_MCU = 1ull << 10;
constexpr ItemType ITEM_MCU_SERVICE = 1ull << 11;
constexpr ItemType ITEM_GATEWAY = 1ull << 12;
constexpr ItemType ITEM_GATEWAY_SERVICE = 1ull << 13;
constexpr ItemType ITEM_GWSERVICE_HUNTING_GROUP = 1ull << 14;
constexpr ItemType ITEM_QUILL = 1ull << 15;
constexpr ItemType ITEM_LDAP_PROXY = 1ull << 16;
constexpr ItemType ITEM_BASTION = 1ull << 17;
constexpr ItemType ITEM_SKIFF = 1ull << 18;
constexpr ItemType ITEM_CASTOR14 = 1ull << 19;
constexpr ItemType ITEM_MIRO = 1ull << 20;
constexpr ItemType ITEM_ACCORD_HUNTING_GROUP = 1ull << 23;
constexpr ItemType ITEM_MCU_PERMISSION_GROUP = 1ull << 24;
constexpr ItemType ITEM_CASTOR12 = 1ull << 25;
constexpr ItemType ITEM_ZONE = 1ull << 26;
constexpr ItemType ITEM_NONREGISTERED = 1ull << 28;
constexpr ItemType ITEM_PERMANENT_NONREGISTERED = 1ull << 29;
constexpr ItemType ITEM_SHORT_DIAL = 1ull << 30;
constexpr ItemType ITEM_ACCORD_MEETING_ROOM = 1ull << 31;
constexpr ItemType ITEM_TNB = 1ull << 32;
constexpr ItemType ITEM_ZQA_SERVER = 1ull << 33;
constexpr ItemType ITEM_SONORA_PHONE = 1ull << 34;
constexpr ItemType ITEM_CASTOR16 = 1ull << 35;
constexpr ItemType ITEM_AUTH_PROXY = 1ull << 36;
constexpr ItemType ITEM_LATTIX = 1ull << 39;
constexpr ItemType ITEM_SIP_PROXY = 1ull << 40;
constexpr ItemType ITEM_SIP_USER_AGENT = 1ull << 41;
constexpr ItemType ITEM_ACCORD_GATEWAY = 1ull << 42;
constexpr ItemType ITEM_GATEWAY_LOCATION = 1ull << 43;
constexpr ItemType ITEM_ORBIS = 1ull << 44;
constexpr ItemType ITEM_MIRO_SOFT = 1ull << 45;
constexpr ItemType ITEM_SOFTWARE_ONLY = 1ull << 46;
constexpr ItemType ITEM_ADHOC_PERMISSION_GROUP = 1ull << 47;
constexpr ItemType ITEM_TNB_SERVICE = 1ull << 48;
constexpr ItemType ITEM_ALG_PROXY = 1ull << 49;
constexpr ItemType ITEM_BANDWIDTH_GROUP = 1ull << 50;
constexpr ItemType ITEM_KT70 = 1ull << 51;
constexpr ItemType ITEM_KT90 = 1ull << 52;
constexpr ItemType ITEM_STEWARD = 1ull << 53;
constexpr ItemType ITEM_TNB410_BRIDGES = 1ull << 54;
constexpr ItemType ITEM_ORBIS_PRO = 1ull << 55;
constexpr ItemType ITEM_TNB460_BRIDGES = 1ull << 56;
constexpr ItemType ITEM_TNB_SERVICE_B = 1ull << 57;
constexpr ItemType ITEM_TNB_SERVICE_C = 1ull << 58;

// A kind or its folder kind as a small number, for tables indexed by kind: the bit's place,
// plus 64 for a folder; -1 for a value that is not one kind.
constexpr int kKindSlots = 128;
constexpr int KindSlot(ItemType type) {
  const ItemType kind = type & ~ITEM_GROUP_FLAG;
  if (kind == 0 || (kind & (kind - 1)) != 0) return -1;
  return __builtin_ctzll(kind) + ((type & ITEM_GROUP_FLAG) != 0 ? 64 : 0);
}
