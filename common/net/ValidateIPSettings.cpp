/*
 * Checks typed IPv4 settings in a fixed order, address, mask, gateway, and reports the first field
 * that fails. Text is parsed into four numbers, which are packed into a 32-bit word with the first
 * group on top and compared by bit masks. Later checks lean on earlier ones: the address class
 * sets the shortest mask accepted, and the gateway is compared under that mask.
 */
#include "net/ValidateIPSettings.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// Four dot-separated groups of decimal digits, each 0 to 255.
bool ParseQuad(const std::string& text, uint32_t numbers[4]) {
  // group counts finished groups, and digits tells an empty group from a zero.
  int group = 0;
  size_t digits = 0;
  uint32_t value = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0 || group == 3) return false;
      numbers[group++] = value;
      value = 0;
      digits = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      value = value * 10 + static_cast<uint32_t>(c - '0');
      ++digits;
      // Testing after each digit keeps value from overflowing on a long run of digits.
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  if (digits == 0 || group != 3) return false;
  numbers[3] = value;
  return true;
}

bool DigitAtBothEnds(const std::string& text) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) &&
         std::isdigit(static_cast<unsigned char>(text.back()));
}

bool ValidAddress(const std::string& text, uint32_t numbers[4]) {
  if (text.size() < 7 || text.size() > 15 || !DigitAtBothEnds(text)) return false;
  if (!ParseQuad(text, numbers)) return false;
  return numbers[0] >= 1 && numbers[0] <= 223;
}

uint32_t ToWord(const uint32_t numbers[4]) {
  return (numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3];
}

uint16_t Check(const char* addressText, const char* maskText, const char* gatewayText) {
  if (IsEmpty(addressText)) return IPSETTINGS_ADDRESS;
  uint32_t address[4];
  if (!ValidAddress(addressText, address)) return IPSETTINGS_ADDRESS;

  if (IsEmpty(maskText)) return IsEmpty(gatewayText) ? IPSETTINGS_VALID : IPSETTINGS_MASK;

  uint32_t networkBits;
  // 127 passes ValidAddress but falls in none of these ranges, so it ends as an address error.
  if (address[0] >= 1 && address[0] <= 126)
    networkBits = 8;
  else if (address[0] >= 128 && address[0] <= 191)
    networkBits = 16;
  else if (address[0] >= 192 && address[0] <= 223)
    networkBits = 24;
  else
    return IPSETTINGS_ADDRESS;

  std::string maskString = maskText;
  uint32_t maskNumbers[4];
  if (maskString.size() < 7 || maskString.size() > 15 || !DigitAtBothEnds(maskString) ||
      !ParseQuad(maskString, maskNumbers))
    return IPSETTINGS_MASK;
  uint32_t mask = ToWord(maskNumbers);
  uint32_t classBits = ~0u << (32 - networkBits);
  if ((mask & classBits) != classBits) return IPSETTINGS_MASK;
  if ((~mask & (~mask + 1)) != 0) return IPSETTINGS_MASK;  // set bits not contiguous from the top
  // The inverse of this mask is 0, which passes the test above.
  if (mask == 0xFFFFFFFFu) return IPSETTINGS_MASK;

  if (IsEmpty(gatewayText)) return IPSETTINGS_VALID;
  uint32_t gatewayNumbers[4];
  if (!ParseQuad(gatewayText, gatewayNumbers)) return IPSETTINGS_GATEWAY;
  if ((ToWord(gatewayNumbers) & mask) != (ToWord(address) & mask)) return IPSETTINGS_GATEWAY;
  return IPSETTINGS_VALID;
}

}  // namespace

uint16_t ValidateIPSettings(const char* address, const char* mask, const char* gateway,
                            uint16_t* failedField) {
  if (failedField == nullptr) return 1;
  *failedField = Check(address, mask, gateway);
  return 0;
}
