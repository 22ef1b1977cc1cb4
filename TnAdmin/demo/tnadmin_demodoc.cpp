// Writes a console document with one server for the demo: its address and port, auto-connect
// on, the administrator's name and scrambled password in the document's own field, so that
// the console logs in as it opens the file without asking. The password is read from
// ZLM_DEMO_PASSWORD (never from the command line). With --tip-off the tip of the day is
// switched off in the user hive (point ZLM_REGISTRY_ROOT at a private folder first).
//
//   tnadmin_demodoc --out FILE [--address A] [--port P] [--user NAME] [--tip-off]

#include "CAdminDocVersion.h"
#include "CArchiveStream.h"
#include "CKernelData.h"

#include "AtomicFile.h"
#include "link/CAdminKernelConnection.h"
#include "scrambler/Scrambler.h"
#include "util/CXRRegistry.h"
#include "util/NumberArgument.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Usage() {
  std::fputs(
      "usage: tnadmin_demodoc --out FILE [--address A] [--port P] [--user NAME] [--tip-off]\n"
      "The password comes from ZLM_DEMO_PASSWORD (default: admin).\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, address = "127.0.0.2", user = "admin";
  int port = 26505;
  bool tipOff = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--out" && i + 1 < argc)
      out = next();
    else if (arg == "--address" && i + 1 < argc)
      address = next();
    else if (arg == "--port" && i + 1 < argc) {
      std::string error;
      if (!ParseNumberOption("--port", next(), 1, 65535, port, error)) {
        std::fprintf(stderr, "tnadmin_demodoc: %s\n", error.c_str());
        return 2;
      }
    } else if (arg == "--user" && i + 1 < argc)
      user = next();
    else if (arg == "--tip-off")
      tipOff = true;
    else
      return Usage();
  }
  if (out.empty()) return Usage();
  const char* fromEnv = std::getenv("ZLM_DEMO_PASSWORD");
  const std::string password = fromEnv ? fromEnv : "admin";
  char scrambled[512] = {};
  const int16_t n = Scramble(password.c_str(), scrambled, sizeof scrambled - 1, 'C');
  if (n <= 0) {
    std::fputs("tnadmin_demodoc: the password cannot be scrambled\n", stderr);
    return 1;
  }

  CKernelData server;
  auto connection = std::make_unique<CAdminKernelConnection>(address, nullptr);
  connection->SetPort(uint16_t(port));
  server.SetConnection(std::move(connection));
  server.SetUserName(user);
  server.SetPassword(std::string(scrambled, size_t(n)));
  server.SetRememberPassword(true);
  server.SetAutoConnect(1);

  // The document's layout: version, servers, grid layouts, view filter.
  CArchiveStream archive;
  CAdminDocVersion version;
  archive.WriteObject(&version);
  archive.WriteCount(1);
  archive.WriteObject(&server);
  archive.WriteCount(0);
  archive << uint32_t(1);
  std::string error;
  if (!WriteFileAtomically(out, archive.Data(), 0600, error)) {
    std::fprintf(stderr, "tnadmin_demodoc: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  if (tipOff) {
    CXRRegistry profile;
    if (!profile.Create(RegHive::CurrentUser, "Software\\Tolvan\\Tolvan ZLM Zudozerovozoz 3.00") ||
        !profile.WriteDword("ShowAtStartupTipOfDay", 0)) {
      std::fputs("tnadmin_demodoc: the tip of the day could not be switched off\n", stderr);
      return 1;
    }
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
