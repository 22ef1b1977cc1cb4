// zlmserver: the stand-in ZLM server with its demo database.

#include "ZlmServer.h"

#include "trace/DebugTrace.h"
#include "util/NumberArgument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

DBG_MODULE_ENTRY g_modules[] = {
    {"ZLMServer", 3}, {"Network", 3}, {"Database", 3}, {"Control", 3}, {"LAST", 0},
};

void Usage() {
  std::fputs(
      "usage: zlmserver [options]\n"
      "  --address A         listen address (default 0.0.0.0)\n"
      "  --port P            listen port (default 26505; 0 = any free port)\n"
      "  --port-file F       write the port in use to F once listening\n"
      "  --agent-port P      update agents' port (default 22136; 0 = any free port)\n"
      "  --agent-port-file F write the agents' port in use to F once listening\n"
      "  --nodes N           endpoints in a generated demo database (default 24)\n"
      "  --events N          events in a generated demo database's event log (default 0)\n"
      "  --filled-text       fill the demo's empty text fields with varied words\n"
      "  --random-text       fill them to their full length with random printable\n"
      "                      characters (the same on every run; a database that hardly\n"
      "                      compresses)\n"
      "  --db F              database file: loaded when present, else generated and saved\n"
      "  --admin NAME        name of the level-3 demo administrator (default admin)\n"
      "  --viewer NAME       name of the level-2 demo administrator (default viewer)\n"
      "  --guest NAME        name of the level-1 demo administrator (default guest)\n"
      "                      passwords: ZLMSERVER_ADMIN_PASSWORD, ZLMSERVER_VIEWER_PASSWORD,\n"
      "                      ZLMSERVER_GUEST_PASSWORD (defaults: the names admin, viewer, guest)\n"
      "  --broadcast-first   send a change set's rows before its acknowledgement\n"
      "  --new-version       tell consoles that a newer version exists\n"
      "  --live              simulate calls and node states\n"
      "  --control PATH      control socket (default zlmserver-<port>.ctl in $XDG_RUNTIME_DIR,\n"
      "                      without it in ${TMPDIR:-/tmp}/zlmserver-<uid>, a folder of mode\n"
      "                      0700; the path is printed at start; none: no socket)\n"
      "  --control-stdin     also read control lines from standard input\n"
      "  --trace LEVEL       trace level of every module, in place of the registry's levels\n"
      "                      (HKLM SOFTWARE\\RLX\\Debug\\user\\ZLMServer\\<module>, value\n"
      "                      DebugLevel; modules ZLMServer, Network, Database, Control;\n"
      "                      default 3)\n",
      stderr);
}

// Without XDG_RUNTIME_DIR the control socket lives in a folder of this user's own below the
// temporary folder: "zlmserver-<uid>", made with mode 0700. A folder of that name that is not
// a real folder of this user with no access for others is never used (anyone may create
// names there): a fresh folder of a random name is made instead. Empty when none can be made.
std::string PrivateControlFolder(bool& made) {
  made = false;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
  const std::string folder = base + "/zlmserver-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) == 0) return folder;
  struct stat info {};
  if (errno == EEXIST && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::getuid() && (info.st_mode & 077) == 0)
    return folder;
  std::string random = base + "/zlmserver-XXXXXX";
  if (::mkdtemp(random.data()) == nullptr) return {};
  made = true;
  return random;
}

const char* Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// What the command line asks for beside the server's own options.
struct CommandLine {
  ZlmServerOptions options;
  std::string portFile;
  std::string agentPortFile;
  std::string control = "auto";
  bool controlStdin = false;
  bool traceGiven = false;
};

// Reads the arguments into `line`; -1 when the server is to start, else the exit code.
int ParseArguments(int argc, char** argv, CommandLine& line) {
  ZlmServerOptions& options = line.options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    struct MissingValue {};
    struct BadNumber {};
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw MissingValue{};
      return argv[++i];
    };
    std::string error;
    // A number is taken whole and within its range, or the option is named in the refusal.
    auto number = [&](auto& into, int64_t minimum, int64_t maximum) {
      if (!ParseNumberOption(arg, value(), minimum, maximum, into, error)) throw BadNumber{};
    };
    try {
      if (arg == "--address")
        options.address = value();
      else if (arg == "--port")
        number(options.port, 0, 65535);
      else if (arg == "--port-file")
        line.portFile = value();
      else if (arg == "--agent-port")
        number(options.agentPort, 0, 65535);
      else if (arg == "--agent-port-file")
        line.agentPortFile = value();
      else if (arg == "--nodes")
        number(options.nodes, 0, 60000);
      else if (arg == "--events") {
        int count = 0;
        number(count, 0, 100000);
        // One every 90 seconds, the newest now.
        const auto now = int32_t(std::time(nullptr));
        options.eventTimes.clear();
        for (int e = 0; e < count; ++e) options.eventTimes.push_back(now - (count - 1 - e) * 90);
      } else if (arg == "--filled-text")
        options.filledText = true;
      else if (arg == "--random-text")
        options.randomText = true;
      else if (arg == "--db")
        options.databaseFile = value();
      else if (arg == "--admin")
        options.admin.name = value();
      else if (arg == "--viewer")
        options.viewer.name = value();
      else if (arg == "--guest")
        options.guest.name = value();
      else if (arg == "--broadcast-first")
        options.ackFirst = false;
      else if (arg == "--new-version")
        options.newVersionFlag = true;
      else if (arg == "--live")
        options.live = true;
      else if (arg == "--control")
        line.control = value();
      else if (arg == "--control-stdin")
        line.controlStdin = true;
      else if (arg == "--trace") {
        int level = 0;
        number(level, 0, 8);
        line.traceGiven = true;
        for (DBG_MODULE_ENTRY& m : g_modules)
          if (std::strcmp(m.name, "LAST") != 0) m.level = level;
      } else {
        Usage();
        return arg == "--help" || arg == "-h" ? 0 : 2;
      }
    } catch (const MissingValue&) {
      std::fprintf(stderr, "zlmserver: %s needs a value\n", arg.c_str());
      Usage();
      return 2;
    } catch (const BadNumber&) {
      std::fprintf(stderr, "zlmserver: %s\n", error.c_str());
      return 2;
    }
  }
  options.admin.password = Env("ZLMSERVER_ADMIN_PASSWORD", "admin");
  options.viewer.password = Env("ZLMSERVER_VIEWER_PASSWORD", "viewer");
  options.guest.password = Env("ZLMSERVER_GUEST_PASSWORD", "guest");
  return -1;
}

// The control socket is named by the port in use, in the user's runtime folder or a private
// one; `madeFolder` says whether that folder is ours to remove at the end.
void PlaceControlSocket(CommandLine& line, bool& madeFolder) {
  madeFolder = false;
  if (line.control == "auto") {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    line.options.controlFolder =
        runtime && *runtime ? std::string(runtime) : PrivateControlFolder(madeFolder);
    if (line.options.controlFolder.empty())
      std::fprintf(stderr, "zlmserver: no folder for the control socket: %s\n",
                   std::strerror(errno));
  } else if (line.control != "none") {
    line.options.controlSocket = line.control;
  }
}

// Written beside and renamed, so a reader never sees half a number.
void WritePort(const std::string& file, unsigned port) {
  if (file.empty()) return;
  const std::string temporary = file + ".tmp";
  std::ofstream(temporary) << port << "\n";
  std::rename(temporary.c_str(), file.c_str());
}

void AnnounceListening(const CommandLine& line, const CZlmServer& server) {
  std::printf("zlmserver listening on %s:%u\n", line.options.address.c_str(),
              unsigned(server.Port()));
  if (!server.ControlSocket().empty())
    std::printf("zlmserver control socket %s\n", server.ControlSocket().c_str());
  std::fflush(stdout);
  WritePort(line.portFile, server.Port());
  WritePort(line.agentPortFile, server.AgentPort());
}

}  // namespace

int main(int argc, char** argv) {
  dbg_SetModuleTable(g_modules);
  CommandLine line;
  line.options.agentPort = 22136;
  if (const int exitCode = ParseArguments(argc, argv, line); exitCode >= 0) return exitCode;
  bool madeFolder = false;
  PlaceControlSocket(line, madeFolder);

  // Levels come from the registry and follow its changes, unless --trace fixed them.
  if (!line.traceGiven) {
    dbg_UpdateAllDebugLevels();
    if (!dbg_LevelWindow("ZLMServer"))
      std::fprintf(stderr, "zlmserver: trace levels will not follow the registry\n");
  }

  CZlmServer server(line.options);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "zlmserver: %s\n", error.c_str());
    return 1;
  }
  AnnounceListening(line, server);
  if (line.controlStdin) {
    std::thread([&server] {
      for (std::string text; std::getline(std::cin, text);)
        std::cout << server.Control(text) << std::endl;
    }).detach();
  }
  server.Run();
  if (madeFolder) {
    ::unlink(server.ControlSocket().c_str());
    ::rmdir(line.options.controlFolder.c_str());
  }
  return 0;
}
