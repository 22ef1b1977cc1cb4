// Writes a libFuzzer dictionary: every table and field name of the catalogue, the words of
// the stand-in's control channel and the separators of the monitor's module list, so the
// fuzzer forms names the parsers look up instead of guessing them byte by byte.
#include "ServerTableFactory.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

// Puts the word in quotes, with a backslash before a quote or backslash and \xHH for bytes outside
// printable ASCII: byte 0xE9 becomes \xE9. The loop variable must be unsigned; as a negative char
// that byte would print as \xFFFFFFE9 and overrun the form of two digits.
std::string Quoted(const std::string& word) {
  std::string out = "\"";
  for (unsigned char c : word) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  // A set keeps a field name that many tables share to one entry and sorts the words, so equal
  // catalogues give equal files.
  std::set<std::string> words;
  for (const ServerTableInfo& info : GetServerTableCatalogue()) {
    words.insert(info.name);
    // Field names come from a real table object, which has to live until the loop over its fields
    // has copied them.
    const auto table = CreateServerTable(info.id);
    for (const FIELD_DESCRIPTION& field : table->GetFields()) words.insert(field.name);
  }
  for (const char* word : {"sessions",
                           "push24",
                           "push76",
                           "update",
                           "call",
                           "hangup",
                           "drop",
                           "delay",
                           "refuse",
                           "loginresult",
                           "order",
                           "live",
                           "recorded",
                           "clear",
                           "save",
                           "port",
                           "help",
                           "all",
                           "ack",
                           "broadcast",
                           "on",
                           "off",
                           "=",
                           "0x",
                           "CKernelData",
                           "CAdminKernelConnection",
                           "CAdminDocVersion",
                           "CGXGridParam",
                           "admin",
                           ";#",
                           "*",
                           ":"})
    words.insert(word);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  // An empty name is skipped because it would become an entry with nothing between its quotes.
  for (const std::string& word : words)
    if (!word.empty()) std::fprintf(out, "%s\n", Quoted(word).c_str());
  // Closing flushes what is still buffered, so a write that fails this late, on a full disk for
  // example, still gives exit status 1.
  return std::fclose(out) == 0 ? 0 : 1;
}
