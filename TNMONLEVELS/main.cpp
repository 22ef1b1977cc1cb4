// TNMONLEVELS: sets the debug levels of the trace modules that a monitor reports.
//   TNMONLEVELS [-a <monitor address>] [-p <port>]

#include "CMonDbgCtrl.h"
#include "CQtToolMessages.h"
#include "CTnmonLevelsPropSheet.h"
#include "CDbgCtrl_Detailed.h"
#include "TnmonLevelsStrings.h"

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
  // The arguments first: --help needs no display.
  std::string address = "127.0.0.1";
  int port = CMonDbgCtrl::kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(TnmonText(IDS_USAGE), stdout);
      return EXIT_SUCCESS;
    }
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-a") == 0) address = argv[i + 1];
    if (std::strcmp(argv[i], "-p") == 0) port = std::atoi(argv[i + 1]);
  }

  CProgramTraceLevels traceLevels(g_modules, "TNMONLEVELS");
  QApplication app(argc, argv);
  CQtToolMessages messages;
  auto model = std::make_unique<CMonDbgCtrl>(&messages);
  model->SetPort(port);
  {
    CTnmonLevelsPropSheet sheet(model.get(), &messages);
    messages.SetParent(&sheet);
    sheet.DetailedPage()->SetInitialAddress(QString::fromLocal8Bit(address.c_str()));
    sheet.exec();
    messages.SetParent(nullptr);
  }
  model.reset();
  return EXIT_SUCCESS;
}
