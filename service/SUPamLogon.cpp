/*
 * Carries a logon through PAM and undoes it again. Open keeps a copy of the password, which PAM
 * asks for through Converse while pam_authenticate runs. Two flags record which steps need
 * undoing, so Close can follow a full logon, a failed one or none at all. The PAM handle must stay
 * open for UserName, Environment and the session itself.
 */
#include "SUPamLogon.h"

#include "trace/DebugTrace.h"
#include "scrambler/Scrambler.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace {}  // namespace

SUPamLogon::SUPamLogon(std::string service, std::string configFolder)
    : m_service(std::move(service)), m_configFolder(std::move(configFolder)) {}

SUPamLogon::~SUPamLogon() { Close(); }

// PAM releases the array and its strings with free, hence calloc and strdup. On an error nothing
// is handed over, so the answers already made are freed here. Messages that ask nothing keep the
// null reply from calloc.
int SUPamLogon::Converse(int count, const pam_message** messages, pam_response** responses,
                         void* context) {
  auto* self = static_cast<SUPamLogon*>(context);
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  auto* answers = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    // Only the password is known; any other question gets no answer.
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
      answers[i].resp = strdup(self->m_password.c_str());
      if (!answers[i].resp) {
        for (int j = 0; j < i; ++j) std::free(answers[j].resp);
        std::free(answers);
        return PAM_BUF_ERR;
      }
    } else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
      for (int j = 0; j < i; ++j) std::free(answers[j].resp);
      std::free(answers);
      return PAM_CONV_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

// The text is fetched and m_last set before Close, which hands the result to pam_end and drops the
// handle.
bool SUPamLogon::Fail(int result, const char* step, SULogonFailure& failure) {
  m_last = result;
  failure.step = step;
  failure.code = result;
  const char* text = pam_strerror(m_handle, result);
  failure.text = text ? text : "";
  dbg_PrintModule(1, 1, "%s: PAM result %d, %s\n", step, result, failure.text.c_str());
  Close();
  return false;
}

bool SUPamLogon::Open(const std::string& user, std::string& password,
                      const std::string& requestingUser, SULogonFailure& failure) {
  Close();
  m_password = password;
  WipeSecret(password);
  const pam_conv conversation{&SUPamLogon::Converse, this};
  int result = m_configFolder.empty()
                   ? pam_start(m_service.c_str(), user.c_str(), &conversation, &m_handle)
                   : pam_start_confdir(m_service.c_str(), user.c_str(), &conversation,
                                       m_configFolder.c_str(), &m_handle);
  if (result != PAM_SUCCESS) {
    WipeSecret(m_password);
    m_handle = nullptr;
    return Fail(result, "In LogonUser", failure);
  }
  if (!requestingUser.empty()) pam_set_item(m_handle, PAM_RUSER, requestingUser.c_str());
  result = pam_authenticate(m_handle, PAM_DISALLOW_NULL_AUTHTOK);
  // Wiped before the result is looked at, so success and failure both pass here.
  WipeSecret(m_password);
  if (result != PAM_SUCCESS) return Fail(result, "In LogonUser", failure);
  result = pam_acct_mgmt(m_handle, PAM_DISALLOW_NULL_AUTHTOK);
  if (result != PAM_SUCCESS) return Fail(result, "In LogonUser - account", failure);
  result = pam_setcred(m_handle, PAM_ESTABLISH_CRED);
  if (result != PAM_SUCCESS) return Fail(result, "In LogonUser - credentials", failure);
  // Set only after success: if opening the session then fails, Close deletes the credentials but
  // closes no session.
  m_credentials = true;
  result = pam_open_session(m_handle, 0);
  if (result != PAM_SUCCESS) return Fail(result, "In LogonUser - session", failure);
  m_session = true;
  return true;
}

std::string SUPamLogon::UserName() const {
  const void* item = nullptr;
  // The item belongs to the PAM handle, so the caller gets a copy.
  if (m_handle && pam_get_item(m_handle, PAM_USER, &item) == PAM_SUCCESS && item)
    return static_cast<const char*>(item);
  return std::string();
}

std::vector<std::string> SUPamLogon::Environment() const {
  std::vector<std::string> list;
  if (!m_handle) return list;
  // The list and each string in it are the caller's to free.
  char** variables = pam_getenvlist(m_handle);
  if (!variables) return list;
  for (char** v = variables; *v; ++v) {
    list.emplace_back(*v);
    std::free(*v);
  }
  std::free(variables);
  return list;
}

void SUPamLogon::Close() {
  WipeSecret(m_password);
  if (!m_handle) return;
  int result = PAM_SUCCESS;
  if (m_session) result = pam_close_session(m_handle, 0);
  if (m_credentials) {
    const int deleted = pam_setcred(m_handle, PAM_DELETE_CRED);
    // The first error of the clean-up is kept, but a logon failure in m_last goes before it in
    // pam_end.
    if (result == PAM_SUCCESS) result = deleted;
  }
  pam_end(m_handle, m_last != PAM_SUCCESS ? m_last : result);
  m_handle = nullptr;
  m_session = m_credentials = false;
  m_last = 0;
}
