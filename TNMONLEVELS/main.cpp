// TNMONLEVELS: sets the debug levels of the trace modules that a monitor reports.
//   TNMONLEVELS [-a <monitor address>] [-p <port>]

#include "CMonDbgCtrl.h"
#include "CQtToolMessages.h"
#include "CTnmonLevelsPropSheet.h"
#include "CDbgCtrl_Detailed.h"
#include "TnmonLevelsStrings.h"
#include "ToolArguments.h"

#include "trace/ProgramTraceLevels.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
// The tool's own trace entry; its levels live under "SOFTWARE\RLX\Debug\user\TNMONLEVELS".
DBG_MODULE_ENTRY g_modules[] = {{"TNMONLEVELS", 0}, {"LAST", 0}};
}  // namespace

int main(int argc, char** argv) {
  // The arguments first: --help and a refused value need no display.
  TnmonArguments arguments;
  arguments.port = CMonDbgCtrl::kDefaultPort;
  std::string error;
  if (!ParseTnmonArguments(argc, argv, arguments, error)) {
    std::fprintf(stderr, "TNMONLEVELS: %s\n", error.c_str());
    return 2;
  }
  if (arguments.help) {
    std::fputs(TnmonText(IDS_USAGE), stdout);
    return EXIT_SUCCESS;
  }

  CProgramTraceLevels traceLevels(g_modules, "TNMONLEVELS");
  QApplication app(argc, argv);
  CQtToolMessages messages;
  auto model = std::make_unique<CMonDbgCtrl>(&messages);
  model->SetPort(arguments.port);
  {
    CTnmonLevelsPropSheet sheet(model.get(), &messages);
    messages.SetParent(&sheet);
    sheet.DetailedPage()->SetInitialAddress(QString::fromLocal8Bit(arguments.address.c_str()));
    sheet.exec();
    messages.SetParent(nullptr);
  }
  model.reset();
  return EXIT_SUCCESS;
}
