#pragma once

// "Initiate Point to Point Call" (dialog 1159): the server sets up a call between two parties,
// two selected nodes or any dialable addresses. The dialog checks the parties against the
// server's data, sends the remote call initiation (message 64) without waiting and, when
// asked, puts the parties into a node-status tab so that the call can be watched. A failed
// check or send keeps the dialog open.

#include "CExchangeDialog.h"
#include "CP2PCall2NSV.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class CKernelData;
class CNodeSelection;
class QComboBox;
class QLineEdit;
class QSpinBox;

constexpr int IDD_INITIATE_P2P_CALL = 1159;
constexpr int IDC_P2P_BANDWIDTH = 3026;
constexpr int IDC_P2P_CALL_NAME = 3027;
constexpr int IDC_P2P_SPIN = 3028;
constexpr int IDC_P2P_INITIATOR = 3029;
constexpr int IDC_P2P_PARTY1 = 3034;
constexpr int IDC_P2P_PARTY2 = 3035;
constexpr int IDC_P2P_ENCRYPTED = 3124;
constexpr int IDC_P2P_HELP = 57670;

class CInitiateP2PCallDlg : public CExchangeDialog, public CP2PCall2NSV {
  Q_OBJECT

 public:
  static constexpr unsigned kHelpId = 104;
  static constexpr int kMinBandwidth = 64;
  static constexpr int kMaxBandwidth = 4096;
  static constexpr int kBandwidthStep = 64;
  // Bytes the message's fields hold without their terminator.
  static constexpr int kMaxCallNameBytes = 64;
  static constexpr int kMaxPartyBytes = 32;
  static constexpr int kHistoryEntries = 5;

  // Sends a built message without waiting: the bytes sent or -1.
  using MessageSender = std::function<int(CKernelData& server, uint8_t* message)>;

  // The server is the first entry's; party 1 (and the initiating entity) the first entry's
  // key, party 2 the second's.
  explicit CInitiateP2PCallDlg(const CNodeSelection& selection, QWidget* parent = nullptr);

  std::string GetSettingsSection() const override { return "P2P Call Setting\\"; }
  void SaveSettings() override;
  void LoadSettings() override;

  // Checks, asks, sends; stays open on a refusal or a failed send.
  void accept() override;

  // The party check: shows why a party is refused (or asks about a redirection).
  bool CheckPartyValidity(const std::string& party);

  // Replaces the connection's send (tests).
  void SetMessageSender(MessageSender sender) { m_send = std::move(sender); }
  // The tab the call is to be watched in after OK, or empty.
  std::string WatchTab() const { return GetShowFlag() ? GetTabName() : std::string(); }

  const std::string& GetCallName() const { return m_callName; }
  const std::string& GetParty1() const { return m_party1; }
  const std::string& GetParty2() const { return m_party2; }
  const std::string& GetInitiator() const { return m_initiator; }
  int GetBandwidth() const { return m_bandwidth; }
  bool GetEncrypted() const { return m_encrypted != 0; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void RefillInitiators();
  void OnSpinChanged(int value);
  void OnBandwidthEdited(const QString& text);
  // The party's real node and its destination (not asked, not marked).
  void Destination(const std::string& party, std::string& node, std::string& destination);
  bool SendCall();

  std::string m_callName;
  std::string m_party1;
  std::string m_party2;
  std::string m_initiator;
  int m_bandwidth = 384;
  int m_encrypted = 0;

  QLineEdit* m_callNameEdit = nullptr;
  QComboBox* m_party1Combo = nullptr;
  QComboBox* m_party2Combo = nullptr;
  QComboBox* m_initiatorCombo = nullptr;
  QLineEdit* m_bandwidthEdit = nullptr;
  QSpinBox* m_spin = nullptr;
  MessageSender m_send;
};
