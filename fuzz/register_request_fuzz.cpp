// Feeds arbitrary bytes to the login-request forms other than the console's reply: the
// gatekeeper form, the call-signalling form, the H.323 endpoint's form and the console's
// own request. The first byte picks the form; the rest is the message. A message that
// parses must read the same after it is built again from what was read and parsed anew.
#include "messages/CGKRegisterMsg.h"
#include "messages/CH323CSRegisterMsg.h"
#include "messages/CH323RegisterMsg.h"
#include "messages/CTolvanRegisterMsg.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Every value a form's getters give, "-" for a value the message lacks.
class Values {
 public:
  template <typename T>
  void Add(bool found, const T& value) {
    if (!found) {
      m_text += "-|";
      return;
    }
    if constexpr (std::is_same_v<T, std::string>)
      m_text += value;
    else
      m_text += std::to_string(value);
    m_text += "|";
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

#define VALUE(type, getter)               \
  do {                                    \
    type value{};                         \
    const bool found = msg.getter(value); \
    values.Add(found, value);             \
  } while (0)

void Read(CRegisterMsg& msg, Values& values) {
  VALUE(int64_t, GetNodeType);
  VALUE(int32_t, GetNonSTDDataVersion);
  values.Add(true, msg.GetRemoteUniqueID());
}

void Read(CGKRegisterMsg& msg, Values& values) {
  Read(static_cast<CRegisterMsg&>(msg), values);
  VALUE(int32_t, GetSequenceNum);
  VALUE(int32_t, GetHRasTransaction);
  VALUE(int32_t, GetTimeToLive);
  VALUE(int32_t, GetRASPort);
  VALUE(int32_t, GetCSPort);
  VALUE(int32_t, GetH225ProtocolVersion);
  VALUE(int32_t, GetNoOfGeneralaliasInfo);
  VALUE(int32_t, GetNoOfGWorMCUAliasInfo);
  VALUE(int32_t, GetNoOfSupportedServicesAliasInfo);
  VALUE(bool, GetIsMC);
  VALUE(bool, GetHasUnDefinedNode);
  VALUE(std::string, GetAliasAddress);
  VALUE(int32_t, GetAliasType);
  VALUE(std::string, GetIPAddress);
  VALUE(std::string, GetGKIPAddress);
}

void Read(CH323CSRegisterMsg& msg, Values& values) {
  Read(static_cast<CGKRegisterMsg&>(msg), values);
  VALUE(std::string, GetCallSignalIPAddress);
}

void Read(CH323RegisterMsg& msg, Values& values) {
  Read(static_cast<CH323CSRegisterMsg&>(msg), values);
  VALUE(std::string, GetBuildNumber);
  VALUE(std::string, GetAlias);
  VALUE(int32_t, GetAliasType);
  VALUE(std::string, GetPrevMAC);
  VALUE(std::string, GetCurrMAC);
  VALUE(std::string, GetIPAddress);
  VALUE(std::string, GetVendorID);
  VALUE(std::string, GetProductID);
  VALUE(int32_t, GetRegisterType);
  VALUE(std::string, GetVersionID);
  VALUE(bool, GetIsMC);
  VALUE(bool, GetHasUnDefinedNode);
  VALUE(int32_t, GetAdminAPIVer);
  VALUE(std::string, GetAppName);
  VALUE(std::string, GetRequestedE164Alias);
}

void Read(CTolvanRegisterMsg& msg, Values& values) {
  Read(static_cast<CH323RegisterMsg&>(msg), values);
  VALUE(std::string, GetLoginName);
  VALUE(std::string, GetPassword);
  VALUE(int32_t, GetAppVersion);
  VALUE(bool, GetForce);
  VALUE(bool, GetUseSeparateDataSocket);
  VALUE(int32_t, GetZRTVersion);
  VALUE(int32_t, GetBoardType);
}

#undef VALUE

template <typename Form, typename Make>
void Check(const uint8_t* message, size_t size, Make make) {
  std::unique_ptr<Form> first = make();
  if (!first->ParseMessage(message, size)) return;
  const uint8_t* built = first->BuildMessage(true, uint8_t(size & 1));
  if (built == nullptr) std::abort();
  const std::vector<uint8_t> again(built, built + first->GetMessageLength());
  std::unique_ptr<Form> second = make();
  if (!second->ParseMessage(again.data(), again.size())) std::abort();
  Values reread;
  Read(*second, reread);
  // The build writes the form's own message type (no getter reads it); everything else
  // must survive.
  Values expected;
  Read(*first, expected);
  if (reread.Text() != expected.Text()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> message(data + 1, data + size);  // exact bounds
  switch (data[0] % 4) {
    case 0:
      Check<CGKRegisterMsg>(message.data(), message.size(),
                            [] { return std::make_unique<CGKRegisterMsg>(); });
      break;
    case 1:
      Check<CH323CSRegisterMsg>(message.data(), message.size(),
                                [] { return std::make_unique<CH323CSRegisterMsg>(); });
      break;
    case 2:
      Check<CH323RegisterMsg>(message.data(), message.size(),
                              [] { return std::make_unique<CH323RegisterMsg>(); });
      break;
    default:
      Check<CTolvanRegisterMsg>(message.data(), message.size(),
                                [] { return std::make_unique<CTolvanRegisterMsg>(1, 0); });
      break;
  }
  return 0;
}
