// Saves pictures of the context menu of a zone and a desktop selected together and of the
// shell dialogs as PNG files (build/screenshots unless a folder is given) for a person to
// look at.

#include "CChangeNumberRangeDlg.h"
#include "CCommandRouter.h"
#include "CContextMenuBuilder.h"
#include "CGroupDropping.h"
#include "CKernelData.h"
#include "CNewServicesDlg.h"
#include "CNodeSelection.h"
#include "CQtContextMenu.h"
#include "ConsoleStrings.h"

#include <QApplication>
#include <QDir>
#include <QMenu>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Save(QWidget& widget, const QString& dir, const char* name) {
  const QString path = dir + QStringLiteral("/") + QString::fromUtf8(name);
  widget.grab().save(path);
  std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  RegisterConsoleStrings();

  CKernelData server;
  CNodeSelection selection;
  selection.Add(ITEM_ZONE, "8100", &server);
  selection.Add(ITEM_DESKTOP, "2000", &server);
  CContextMenuBuilder builder;
  CCommandRouter router;
  std::unique_ptr<QMenu> menu(
      RenderContextMenu(*builder.BuildContextMenu(selection), router, nullptr));
  // Enable every entry so the picture shows the texts as the user reads them.
  for (QAction* action : menu->actions()) action->setEnabled(true);
  menu->popup(QPoint(0, 0));
  Save(*menu, dir, "context_menu_zone_and_desktop.png");
  menu->close();

  CChangeNumberRangeDlg numbers(selection);
  numbers.show();
  Save(numbers, dir, "change_number_range.png");
  CGroupDropping drop(true, true);
  drop.show();
  Save(drop, dir, "group_dropping.png");
  CNewServicesDlg services("Bridge 7300", "Video;Audio;Data;");
  services.show();
  Save(services, dir, "new_services.png");
  return 0;
}
