/*
 * Drives one session with the management server and turns the agent's log lines into event rows
 * there. Ini must come first, as it stores the target and makes sure the socket manager exists;
 * Login2Server then connects, logs in, fetches the tables and traces the outcome. Lines from
 * forwarding logs arrive through SUlog's server link in AddEvent, which splits long ones and hands
 * each row to InsertEventRow. The destructor closes the connection and withdraws the link.
 */
#include "SU_ZLM.h"

#include "SUTraceModules.h"

namespace {
// At least SUlog::kFirstEventCode (20000), so a login outcome would count as an event in a log
// that forwards; m_log starts with forwarding off.
constexpr int32_t kLoginOutcomeEvent = 20001;
}

SU_ZLM::SU_ZLM() : m_log(SU_TRACE_ZLM) {}

SU_ZLM::~SU_ZLM() {
  m_log.Log(4, 0, "Entering SU_ZLM::~SU_ZLM");
  StopConnection(15);
  m_log.Log(5, 0, "Leaving SU_ZLM::~SU_ZLM");
  // Clears the link only when it is this object, so another registered link stays in use.
  if (SUlog::GetServerLink() == this) SUlog::SetServerLink(nullptr);
}

void SU_ZLM::Ini(int32_t nodeId, const std::string& serverAddress, uint32_t localAddress,
                 unsigned timeOutSeconds) {
  m_log.Log(4, 0, "SU_ZLM::Ini");
  m_log.Log(5, 0, "SU_ZLM::Ini NodeID=%ld, ZlmAddress=%s LocalAddress=%lu TimeOut=%lu",
            long(nodeId), serverAddress.c_str(), (unsigned long)localAddress,
            (unsigned long)timeOutSeconds);
  m_nodeId = nodeId;
  m_serverAddress = serverAddress;
  m_localAddress = localAddress;
  m_timeOut = timeOutSeconds;
  EnsureSocketManager();
}

void SU_ZLM::Login2Server() {
  m_log.Log(4, 0, "SU_ZLM::Login2Server");
  // StartConnection refuses while a connection is up or starting, so an old one is closed first.
  OnServerDisconnect();
  if (!StartConnection(m_timeOut, m_serverAddress, m_port, m_localAddress)) {
    m_log.Log(5, 0, "Management Server connection failed to start!");
  } else {
    m_log.Log(5, 0, "Management Server Connection started...");
    m_log.Log(5, 0, "Sending Management Server login request...");
    SetAutoRequest(false);
    if (!LoginAndWait(m_nodeId)) {
      m_log.Log(5, 0, "Failed to send Management Server login Failed");
    } else {
      m_log.Log(5, 0, "Management Server login OK");
      // Success needs both: RequestData returned true and no request is still pending.
      if (RequestData(true) && !IsDataRequestPending())
        m_log.Log(5, 0, "Data retrieved successfully");
      else
        m_log.Log(5, 0, "Failed to retrieve data");
    }
  }
  // Runs on every path, so a failed start or login also leaves an outcome line.
  ShowLoginResult();
}

void SU_ZLM::ShowLoginResult() {
  const LoginResultRecord& login = GetLoginResult();
  switch (login.result) {
    case QRM_LOGIN_ACCEPTED:
      m_log.Log(3, kLoginOutcomeEvent, "Login accepted, UID:%ld ", long(login.uid));
      return;
    case QRM_LOGIN_NEWER_VERSION:
      m_log.Log(3, kLoginOutcomeEvent,
                "Login accepted, UID:%ld. There is a newer version available ", long(login.uid));
      return;
    case QRM_LOGIN_REJECTED:
      break;
    default:
      m_log.Log(1, kLoginOutcomeEvent, "Login reply unknown %d", int(login.result));
      return;
  }
  switch (login.reason) {
    case 0:
      m_log.Log(1, kLoginOutcomeEvent, "Login rejected, Invalid token");
      break;
    case 2:
      m_log.Log(1, kLoginOutcomeEvent, "Login rejected, waiting for administrator approval");
      break;
    case 3:
      m_log.Log(1, kLoginOutcomeEvent, "Login rejected, Invalid user or password");
      break;
    case 4:
      m_log.Log(1, kLoginOutcomeEvent, "Login rejected, App version not compliant (too old)");
      break;
    case 5:
      m_log.Log(1, kLoginOutcomeEvent, "Login rejected, App version not compliant (too recent)");
      break;
    case 6:
      m_log.Log(1, kLoginOutcomeEvent,
                "Login rejected, User already logged on in %s. Check the \"Force Login\" "
                "checkbox to force login from here.",
                login.text.c_str());
      break;
    default:
      m_log.Log(1, kLoginOutcomeEvent, "Login rejected, unknown reason %u", unsigned(login.reason));
      break;
  }
}

void SU_ZLM::OnServerDisconnect() {
  m_log.Log(4, 0, "SU_ZLM::OnServerDisconnect");
  if (IsConnectedOrConnecting()) {
    m_log.Log(5, 0, "Management Server channel Disonnected!");
    StopConnection(0);
    ResetLinkState();
  }
}

void SU_ZLM::AddEvent(int16_t severity, int32_t code, const std::string& text) {
  m_log.Log(4, 0, "SU_ZLM::AddEvent");
  const bool forwarding = m_log.IsForwarding();
  // AddEvent is itself called from SUlog::Log, so forwarding on m_log stays off while rows are
  // written: a line logged there cannot lead back here. The earlier state returns at the end.
  m_log.ForwardOff();
  if (text.size() <= kMaxSingleRow) {
    InsertEventRow(severity, code, text);
  } else {
    // A text of 450 characters gives rows starting at 0, 200 and 400: 200 characters, then 212 and
    // 62 with the 12-character prefix.
    for (size_t at = 0; at < text.size(); at += kRowText) {
      std::string row = at == 0 ? std::string() : std::string("(Continued) ");
      row += text.substr(at, kRowText);
      InsertEventRow(severity, code, row);
    }
  }
  if (forwarding) m_log.ForwardOn();
}

void SU_ZLM::InsertEventRow(int16_t severity, int32_t code, const std::string& row) {
  if (WriteTraceLog(severity, code, row, -1))
    m_log.Log(2, 0, "Sent request to add an event to the system log");
  else
    m_log.Log(2, 0, "Failed to add an event to the system log!");
}

void SU_ZLM::OnLoginReply(int32_t) { m_log.Log(4, 0, "SU_ZLM::OnLoginReply"); }

void SU_ZLM::OnConnectState(bool) { m_log.Log(4, 0, "SU_ZLM::OnConnectState"); }
