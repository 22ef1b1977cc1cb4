// zlmreg: the registry editor for our hive files.

#include "RegistryHive.h"
#include "RegistryStore.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: zlmreg COMMAND HIVE [ARGUMENTS]\n"
    "\n"
    "  list   HIVE KEY                        subkeys and values of a key\n"
    "  get    HIVE KEY NAME                   print one value\n"
    "  set    HIVE KEY NAME TYPE VALUE        write a value (the key is created)\n"
    "         TYPE: string, dword (decimal or 0x hex) or binary (hex bytes: 01,02 or 0102)\n"
    "  delete HIVE KEY NAME                   delete one value\n"
    "  delkey HIVE KEY                        delete a key with everything below it\n"
    "  export HIVE [KEY]                      print a key (or the whole hive) in hive format\n"
    "\n"
    "HIVE is HKLM or HKEY_LOCAL_MACHINE, HKCU or HKEY_CURRENT_USER. Key paths use\n"
    "backslashes (quote them in the shell). \"\" names a key's default value.\n"
    "The hives live in $ZLM_REGISTRY_ROOT when it is set.\n";

// withReason: add why the store refused (for writes, where it knows more than we do).
int Fail(const std::string& message, bool withReason = false) {
  std::string why = withReason ? RegLastError() : std::string();
  std::fprintf(stderr, "zlmreg: %s%s%s\n", message.c_str(), why.empty() ? "" : ": ", why.c_str());
  return 1;
}

// Exit code 2 stands for a wrong command line, while Fail returns 1 for a request that could not
// be carried out.
int Usage(const std::string& message) {
  std::fprintf(stderr, "zlmreg: %s\nRun 'zlmreg --help' for usage.\n", message.c_str());
  return 2;
}

// Bytes 1 and 171 become "01,ab", a form that ParseBinary reads back.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Room for a comma, two digits and the terminating zero.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", bytes[i]);
    out += buf;
  }
  return out;
}

std::string Show(const RegValue& v) {
  switch (v.type) {
    case RegValueType::String:
      return v.text;  // get prints it as it is
    case RegValueType::Dword: {
      char buf[32];
      // 26 shows as "26 (0x0000001a)".
      std::snprintf(buf, sizeof buf, "%u (0x%08x)", v.dword, v.dword);
      return buf;
    }
    case RegValueType::Binary:
      return HexBytes(v.bytes);
  }
  return {};
}

const char* TypeName(RegValueType t) {
  switch (t) {
    case RegValueType::String:
      return "string";
    case RegValueType::Dword:
      return "dword";
    case RegValueType::Binary:
      return "binary";
  }
  return "?";
}

// Reads decimal, or hex after 0x: "31" and "0x1F" both give 31. out is written only on success.
bool ParseDword(const std::string& s, uint32_t& out) {
  // strtoull itself skips leading spaces and accepts a sign, even turning "-1" into a huge number,
  // so these are refused beforehand.
  if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
  int base = 10;
  std::string digits = s;
  // A bare "0x" is too short for this branch; it is read as decimal and fails at the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    digits = s.substr(2);
    // The prefix is gone now, so the same check is needed for texts such as "0x-1".
    if (digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return false;
  }
  errno = 0;
  char* end = nullptr;
  unsigned long long n = std::strtoull(digits.c_str(), &end, base);
  // errno catches numbers too big for 64 bits, *end catches leftovers as in "12a", and the last
  // test refuses 4294967296 and above.
  if (errno || !end || *end || n > 0xffffffffULL) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// Separators are dropped before the digits are paired, so "01,02" and "0102" both give the bytes 1
// and 2. An odd number of digits fails, and an empty text gives an empty value. out changes only
// on success.
bool ParseBinary(const std::string& s, std::vector<uint8_t>& out) {
  std::string hex;
  for (char c : s) {
    if (c == ',' || c == ' ' || c == ':') continue;
    // isxdigit is undefined for negative values, which a plain char may hold, hence the cast.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    hex += c;
  }
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    // stoul cannot throw here, since the loop above let only hex digits through.
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return true;
}

int List(RegHive hive, const std::string& path) {
  CRegistryKey key;
  if (!key.Open(hive, path)) return Fail("no such key: " + path);
  for (const auto& sub : key.SubKeys()) std::printf("[%s]\n", sub.c_str());
  for (const auto& name : key.ValueNames()) {
    RegValue v;
    // A value that cannot be read is left out, and the listing still ends with success.
    if (!key.ReadValue(name, v)) continue;
    // One line per value: names and texts escaped as in the hive file.
    std::string shown =
        v.type == RegValueType::String ? "\"" + CRegistryHive::EscapeText(v.text) + "\"" : Show(v);
    std::printf("%s\t%s\t%s\n",
                name.empty() ? "(default)" : CRegistryHive::EscapeText(name).c_str(),
                TypeName(v.type), shown.c_str());
  }
  return 0;
}

int Get(RegHive hive, const std::string& path, const std::string& name) {
  CRegistryKey key;
  if (!key.Open(hive, path)) return Fail("no such key: " + path);
  RegValue v;
  if (!key.ReadValue(name, v)) return Fail("no such value: " + name);
  // A dword prints as plain decimal, without the hex that Show adds, so the output can be given
  // back to set as it is.
  if (v.type == RegValueType::Dword)
    std::printf("%u\n", v.dword);
  else
    std::printf("%s\n", Show(v).c_str());
  return 0;
}

int Set(RegHive hive, const std::string& path, const std::string& name, const std::string& type,
        const std::string& text) {
  // The text is parsed before the key is created, so a bad type or value leaves no new key behind.
  RegValue v;
  if (type == "string") {
    v.type = RegValueType::String;
    v.text = text;
  } else if (type == "dword") {
    v.type = RegValueType::Dword;
    if (!ParseDword(text, v.dword)) return Usage("not a 32-bit number: " + text);
  } else if (type == "binary") {
    v.type = RegValueType::Binary;
    if (!ParseBinary(text, v.bytes)) return Usage("not hex bytes: " + text);
  } else {
    return Usage("unknown type: " + type);
  }
  CRegistryKey key;
  if (!key.Create(hive, path)) return Fail("cannot create key " + path, true);
  if (!key.WriteValue(name, v)) return Fail("cannot write " + name, true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  for (const auto& a : args) {
    // Help wins wherever it stands on the command line, before any other check, so no command runs
    // when one of its arguments is -h.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  const std::string& cmd = args[0];
  struct Arity {
    const char* name;
    size_t min, max;
  };
  // The counts include the command itself: list with a hive and a key makes 3. The key of export
  // is optional, hence 2 to 3.
  static const Arity kArity[] = {{"list", 3, 3},   {"get", 4, 4},    {"set", 6, 6},
                                 {"delete", 4, 4}, {"delkey", 3, 3}, {"export", 2, 3}};
  const Arity* arity = nullptr;
  for (const auto& a : kArity) {
    if (cmd == a.name) arity = &a;
  }
  if (!arity) return Usage("unknown command: " + cmd);
  // The fixed indexes into args below rely on this check.
  if (args.size() < arity->min || args.size() > arity->max) {
    return Usage("wrong number of arguments for " + cmd);
  }
  RegHive hive;
  if (!RegParseHiveName(args[1], hive)) return Usage("unknown hive: " + args[1]);

  if (cmd == "list") return List(hive, args[2]);
  if (cmd == "get") return Get(hive, args[2], args[3]);
  if (cmd == "set") return Set(hive, args[2], args[3], args[4], args[5]);
  if (cmd == "delete") {
    CRegistryKey key;
    if (!key.Open(hive, args[2])) return Fail("no such key: " + args[2]);
    if (!key.DeleteValue(args[3])) return Fail("cannot delete " + args[3], true);
    return 0;
  }
  if (cmd == "delkey") {
    if (!RegDeleteKeyTree(hive, args[2])) return Fail("cannot delete key " + args[2], true);
    return 0;
  }
  // Only export is left at this point, since the table lets no other command through. Without a
  // key the path is empty, which stands for the whole hive.
  std::string text;
  if (!RegExportKey(hive, args.size() > 2 ? args[2] : "", text)) {
    return Fail("no such key: " + (args.size() > 2 ? args[2] : std::string()));
  }
  // The text is passed as an argument, not as the format, so percent signs in stored values print
  // as they are.
  std::printf("; %s\n\n%s", RegHiveName(hive), text.c_str());
  return 0;
}
