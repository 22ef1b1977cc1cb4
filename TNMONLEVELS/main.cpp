// TNMONLEVELS: sets the debug levels of the trace modules that a monitor reports.
//   TNMONLEVELS [-a <monitor address>] [-p <port>]

#include "CMonDbgCtrl.h"
#include "CQtToolMessages.h"
#include "CTnmonLevelsPropSheet.h"
#include "CDbgCtrl_Detailed.h"

#include "trace/ProgramTraceLevels.h"

#include <QApplication>
#include <QString>

#include <cstdlib>
#include <memory>

namespace {
// The tool's own trace entry; its levels live under "SOFTWARE\RLX\Debug\user\TNMONLEVELS".
DBG_MODULE_ENTRY g_modules[] = {{"TNMONLEVELS", 0}, {"LAST", 0}};
}  // namespace

int main(int argc, char** argv) {
  CProgramTraceLevels traceLevels(g_modules, "TNMONLEVELS");
  QApplication app(argc, argv);
  QString address = QStringLiteral("127.0.0.1");
  int port = CMonDbgCtrl::kDefaultPort;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("-a")) address = args[i + 1];
    if (args[i] == QLatin1String("-p")) port = args[i + 1].toInt();
  }

  CQtToolMessages messages;
  auto model = std::make_unique<CMonDbgCtrl>(&messages);
  model->SetPort(port);
  {
    CTnmonLevelsPropSheet sheet(model.get(), &messages);
    messages.SetParent(&sheet);
    sheet.DetailedPage()->SetInitialAddress(address);
    sheet.exec();
    messages.SetParent(nullptr);
  }
  model.reset();
  return EXIT_SUCCESS;
}
