#pragma once

// The GUI-test tool's exchange with the console. The tool connects to the local socket
// "WR_ST_SVC_MSG_STR" in the user's runtime directory, writes requests and reads one status
// per request; parameters and results pass through the 4096-byte file "ST2WR_IO_PARAM"
// beside it, which both sides map.
//
// Request, 8 bytes: int32 window, int32 command code, both little-endian. Window 0 is the
// main tree view of the active document, a toolbar is named by its bar id (59396-59402);
// any other window answers 0.
// Reply, 4 bytes: the int32 status, little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace guitest {

constexpr const char* kSocketName = "WR_ST_SVC_MSG_STR";
constexpr const char* kMemoryName = "ST2WR_IO_PARAM";
constexpr size_t kBlockSize = 4096;
constexpr size_t kRequestSize = 8;
constexpr size_t kReplySize = 4;
constexpr int32_t kTreeWindow = 0;

struct Request {
  int32_t window = 0;
  int32_t code = 0;
};

std::array<uint8_t, kRequestSize> EncodeRequest(const Request& request);
std::array<uint8_t, kReplySize> EncodeStatus(int32_t status);
int32_t DecodeStatus(const uint8_t* reply);
int32_t ReadLe32(const uint8_t* p);
void WriteLe32(uint8_t* p, int32_t value);

// Splits one connection's byte stream into requests; keeps at most one partial request.
class RequestReader {
 public:
  // Calls handle for each complete request; returns how many there were.
  size_t Feed(const uint8_t* data, size_t size, const std::function<void(const Request&)>& handle);
  size_t Pending() const { return m_have; }

 private:
  uint8_t m_partial[kRequestSize] = {};
  size_t m_have = 0;
};

// The parameter block as the commands read and write it. Texts are read up to their NUL but
// never past the block (or a shorter limit); a written text gets its NUL only where there is
// room for it, so a text of the block's whole size has none.
class ParamBlock {
 public:
  explicit ParamBlock(uint8_t* data) : m_data(data) {}
  int32_t Number(size_t offset = 0) const { return ReadLe32(m_data + offset); }
  void SetNumber(int32_t value, size_t offset = 0) { WriteLe32(m_data + offset, value); }
  std::string Text(size_t limit = kBlockSize) const;
  // Returns the number of text bytes written (the text cut at the block's size).
  size_t SetText(const std::string& text);
  uint8_t* Data() { return m_data; }

 private:
  uint8_t* m_data;
};

}  // namespace guitest
