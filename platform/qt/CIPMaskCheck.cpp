/*
 * Forwards to the ipaddress functions; these static calls do not read m_allowEmpty, so the caller
 * passes the setting in.
 */
#include "CIPMaskCheck.h"

#include "IPAddressText.h"

bool CIPMaskCheck::IsValidAddress(const std::string& text, bool allowEmpty) {
  return ipaddress::IsValid(text, allowEmpty);
}

std::string CIPMaskCheck::NormaliseAddress(const std::string& maskText, bool allowEmpty) {
  return ipaddress::Normalise(maskText, allowEmpty);
}

std::string CIPMaskCheck::FormatAddress(const std::string& address) {
  return ipaddress::Format(address);
}
