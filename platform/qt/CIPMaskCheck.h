#pragma once

// The IP address forms of the address edits (IPAddressText.h) and the allow-empty setting
// the edits and grid cells share: the normalised form is four decimal parts joined by dots,
// without blanks; the mask form shows each part right-aligned in three characters under the
// mask "###.###.###.###".

#include <string>

class CIPMaskCheck {
 public:
  // An empty text, or "..." (the blank mask), is valid exactly when allowEmpty is set;
  // otherwise digits and dots only, exactly three dots, each part one to three digits and
  // below 256.
  static bool IsValidAddress(const std::string& text, bool allowEmpty);
  // The text with every blank removed; with allowEmpty a result of "..." becomes empty.
  static std::string NormaliseAddress(const std::string& maskText, bool allowEmpty);
  // The mask form; a part longer than three characters ends the formatting.
  static std::string FormatAddress(const std::string& address);

  bool GetAllowEmpty() const { return m_allowEmpty; }
  void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }

 protected:
  bool m_allowEmpty = false;
};
