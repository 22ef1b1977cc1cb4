// Control "churn": node status changes at a steady rate, for watching a console keep up.
// Each change is a distribution status (24) of the next node in turn: on hook, registered
// and forwarding to the change's sequence number (1, 2, ...), so that a console shows
// "Unconditional Forward To <n>" and every change differs from the node's last one.

#include "ZlmServer.h"

#include "messages/CDistributionStatusMsg.h"
#include "util/NumberArgument.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A Number or a range's end: a decimal number of 0 or more.
bool DecimalNumber(std::string_view text, int64_t& value) {
  return ParseWholeNumber(text, 0, std::numeric_limits<int64_t>::max(), value);
}

}  // namespace

std::optional<std::string> CZlmServer::ExecuteChurn(const std::vector<std::string>& words) {
  if (words[0] != "churn") return std::nullopt;
  if (words.size() == 2 && words[1] == "stop") {
    const uint64_t sent = m_churn.sent;
    m_churn = Churn();
    return "OK " + std::to_string(sent);
  }
  if (words.size() < 4) return "ERR churn <per second> <seconds> <number>|<first>-<last>...";
  const double perSecond = std::stod(words[1]);
  const double seconds = std::stod(words[2]);
  if (!(perSecond > 0) || !(seconds > 0)) return "ERR churn: rate and seconds must be above 0";
  // A round of the server's loop sends at most a thousand; the whole run stays bounded.
  if (perSecond > 1e6 || seconds > 86400) return "ERR churn: at most 1000000 a second for a day";
  CBaseData* nodes = m_database.Tables().FindTableById(76);
  if (nodes == nullptr) return "ERR no NodeBase";
  std::vector<std::string> all;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    all.push_back(nodes->GetText("Number"));
  }
  std::vector<std::string> chosen;
  for (size_t w = 3; w < words.size(); ++w) {
    const std::string& word = words[w];
    const size_t dash = word.find('-', 1);
    int64_t first = 0, last = 0;
    if (dash != std::string::npos && DecimalNumber(word.substr(0, dash), first) &&
        DecimalNumber(word.substr(dash + 1), last)) {
      // Every node whose Number is a decimal number in the range, in table order.
      const size_t before = chosen.size();
      for (const std::string& number : all) {
        int64_t value = 0;
        if (DecimalNumber(number, value) && value >= first && value <= last)
          chosen.push_back(number);
      }
      if (chosen.size() == before) return "ERR no node in " + word;
    } else if (std::find(all.begin(), all.end(), word) != all.end()) {
      chosen.push_back(word);
    } else {
      return "ERR no node " + word;
    }
  }
  m_churn = Churn();
  m_churn.numbers = std::move(chosen);
  m_churn.perSecond = perSecond;
  m_churn.total = uint64_t(std::llround(perSecond * seconds));
  m_churn.start = std::chrono::steady_clock::now();
  return "OK " + std::to_string(m_churn.total) + " " + std::to_string(m_churn.numbers.size());
}

std::chrono::steady_clock::time_point CZlmServer::ChurnTick(
    std::chrono::steady_clock::time_point now) {
  using Clock = std::chrono::steady_clock;
  if (m_churn.sent >= m_churn.total || m_churn.numbers.empty()) return Clock::time_point::max();
  const double elapsed = std::chrono::duration<double>(now - m_churn.start).count();
  // Change k (from 0) is due k / rate seconds after the start; a late round sends all due.
  const uint64_t due =
      std::min<uint64_t>(m_churn.total, uint64_t(std::max(0.0, elapsed * m_churn.perSecond)) + 1);
  for (; m_churn.sent < due; ++m_churn.sent) {
    CDistributionStatusMsg status;
    status.nodeNumber = m_churn.numbers[m_churn.sent % m_churn.numbers.size()];
    status.stateWord = TEL_ONHOOK_STATE;
    status.nodeWord = CServerCalls::kConnectedNode | TEL_FOLLOWON_STATE;
    status.callType = 1;
    status.text = std::to_string(m_churn.sent + 1);
    m_calls.NoteStatus(status.nodeNumber, status.stateWord, status.nodeWord, status.text);
    const std::vector<uint8_t> message = status.Build();
    if (m_options.churnSent) m_options.churnSent(m_churn.sent + 1);
    Broadcast(message, false);
  }
  if (m_churn.sent >= m_churn.total) return Clock::time_point::max();
  // The loop waits in whole milliseconds: changes due sooner go out together a millisecond
  // on, rather than spinning the poll with no wait.
  const Clock::time_point next =
      m_churn.start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(double(m_churn.sent) / m_churn.perSecond));
  return std::max(next, now + std::chrono::milliseconds(1));
}
