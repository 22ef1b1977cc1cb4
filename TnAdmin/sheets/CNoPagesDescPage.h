#pragma once

// The page a sheet shows when it has nothing else: dialog 661 "No Properties" with one
// centred text (control 2047) saying why. Always applicable; it writes nothing.

#include "CItemPropertyPage.h"

#include <string>

class CNoPagesDescPage : public CItemPropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CNoPagesDescPage";
  static constexpr int kDialogId = 661;
  static constexpr int kTextId = 2047;
  static constexpr int kHelpId = 123;

  CNoPagesDescPage();
  static const DialogTemplate& Template();

  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  // Sets the text and shows it when the controls exist.
  void SetDescription(const std::string& text);
  int GetHelpId() const { return m_helpId; }

  std::string m_text;

 private:
  int m_helpId = 0;
};
