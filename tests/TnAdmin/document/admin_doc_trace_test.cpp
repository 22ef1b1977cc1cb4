// Trace lines of the login exchange and of the database message handler: the reply line at
// level 3, the level-8 dump between its markers, and no password in any line.

#include "AdminDocServer.h"

#include "TraceTestSupport.h"

#include "trace/DebugTrace.h"
#include "TraceSharedBuffer.h"

#include <unistd.h>

namespace {

using namespace admindoc;

// The trace lines of one test: captured, every console module muted but the ones set.
struct TraceScope {
  // Sets up the trace state for one test, and the destructor takes it down in reverse. The suffix
  // holds the process id, so test processes running side by side differ; it is set before the
  // first Unlink() and stays until after the last one.
  TraceScope() {
    setenv("ZLM_TRACE_NAME_SUFFIX", ("_admindoc_" + std::to_string(getpid())).c_str(), 1);
    CTraceSharedBuffer::Unlink();
    dbg_CloseTraceBuffer();
    dbg_SetModuleTable(nullptr);
    RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE\\RLX");
    tracetest::SetFormat('.', 3, 20);
    for (const char* module : tracetest::kConsoleModules) dbg_SetLevel(module, 0);
    dbg_SetOutputSink(tracetest::CaptureSink);
    // Throws away what was captured before the test raises its own levels.
    tracetest::TakeOutput();
  }
  ~TraceScope() {
    dbg_SetOutputSink(nullptr);
    dbg_CloseTraceBuffer();
    CTraceSharedBuffer::Unlink();
    unsetenv("ZLM_TRACE_NAME_SUFFIX");
  }
};

class AdminDocTrace : public AdminDocServerBase {};

TEST_F(AdminDocTrace, LoginReplyAndDatabaseDumpAreTracedWithoutThePassword) {
  TraceScope trace;
  dbg_SetLevel("Network", 3);
  dbg_SetLevel("DBIn", 8);
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDocument();
  const CLoginPromptResult login = Login();
  prompt.Answer(login);
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  CKernelData* server = doc.GetServer(0);
  // Waits for the whole login, first load included, so that both the reply line and the database
  // dump have been written.
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  const std::vector<std::string> lines = tracetest::TakeOutput();
  bool reply = false, start = false, end = false, masked = false;
  for (const std::string& line : lines) {
    // Checked on every captured line, not just on those that mention a password.
    EXPECT_EQ(line.find(login.scrambledPassword), std::string::npos) << line;
    // Code 1 belongs to a login that went through, despite the wording: LoggedIn() held before
    // these lines were taken.
    if (line.find("Login To server 127.0.0.2 failed with code 1") != std::string::npos) {
      reply = true;
      const auto parsed = tracetest::Parse(line);
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->level, 3u);
    }
    if (line.find("========Start CAdminDoc::OnKernelDatabaseMsg DB content========") !=
        std::string::npos)
      start = true;
    if (line.find("========End CAdminDoc::OnKernelDatabaseMsg DB content========") !=
        std::string::npos)
      end = true;
    // The flag shows that such a line was really there; without it, a dump lacking the field would
    // pass the password check unnoticed.
    if (line.find("AdminPassword = ") != std::string::npos) {
      masked = true;
      EXPECT_EQ(line.find(server->GetPassword()), std::string::npos);
    }
  }
  EXPECT_TRUE(reply);
  EXPECT_TRUE(start);
  EXPECT_TRUE(end);
  EXPECT_TRUE(masked);
}

}  // namespace
