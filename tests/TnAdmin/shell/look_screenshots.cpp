// Pictures of the console as a person meets it, for a person to look at (build/screenshots
// unless a folder is given): the main window logged in to the stand-in server with the demo
// tree expanded, the context menu of an endpoint, the About box, the help window (F1 on the
// tree, and a context without a page), the status bar while a large server loads, and a
// sheet of every icon of the icon table.
//   look_screenshots [FOLDER]
// The stand-in listens on a free port of 127.0.0.2; everything stops by itself (every wait
// is bounded).

#include "CAdminDoc.h"
#include "CConsoleUserInteraction.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CHelpWindow.h"
#include "CMainFrame.h"
#include "CMainView.h"
#include "CMenuBuilder.h"
#include "CServerLoadProgress.h"
#include "CTnAdminApp.h"
#include "ConsoleIcons.h"
#include "ConsoleStrings.h"
#include "ILoginPrompt.h"
#include "MainFrameTables.h"
#include "QtServerHandOver.h"
#include "RunningServer.h"
#include "link/CServerConnection.h"
#include "scrambler/Scrambler.h"
#include "util/CXRRegistry.h"
#include "util/XRInstanceManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

namespace {

QString g_dir;

void Save(const QPixmap& pixmap, const char* name) {
  const QString path = g_dir + QStringLiteral("/") + QString::fromUtf8(name);
  if (pixmap.save(path)) std::printf("%s\n", qPrintable(path));
  std::fflush(stdout);
}

// The whole screen (the window with its pop-ups) where the platform can grab it, else the
// widget.
QPixmap Shot(QWidget& widget) {
  QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  if (screen.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
    return widget.grab();
  return screen.copy(widget.frameGeometry());
}

bool Pump(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Settle(int ms) {
  Pump([] { return false; }, ms);
}

std::string ScrambleText(const std::string& plain) {
  char out[512] = {};
  const int16_t n = Scramble(plain.c_str(), out, sizeof out - 1, 'C');
  return n > 0 ? std::string(out, size_t(n)) : std::string();
}

// Answers each login with the next server of the list as the demo administrator.
class ScriptedLogin : public ILoginPrompt {
 public:
  std::deque<uint16_t> ports;
  bool PromptLogin(CAdminDoc&, CKernelData*, CAdminKernelConnection*, bool,
                   CLoginPromptResult& result) override {
    if (ports.empty()) return false;
    result.address = "127.0.0.2";
    result.port = ports.front();
    ports.pop_front();
    result.userName = "admin";
    result.scrambledPassword = ScrambleText("admin");
    return true;
  }
};

struct StandIn {
  explicit StandIn(int nodes) {
    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.nodes = nodes;
    options.live = nodes < 1000;
    options.filledText = nodes >= 1000;
    server = std::make_unique<zlmtest::RunningServer>(options);
    ok = server->started;
    if (!ok) std::fprintf(stderr, "look_screenshots: stand-in: %s\n", server->error.c_str());
  }
  std::unique_ptr<zlmtest::RunningServer> server;
  bool ok = false;
};

CAdminDoc* ConsoleDocument(CTnAdminApp& app) {
  for (CDocTemplate* tpl : app.DocManager().GetTemplates())
    for (CDocument* doc : tpl->GetDocuments())
      if (auto* admin = dynamic_cast<CAdminDoc*>(doc)) return admin;
  return nullptr;
}

bool LoggedIn(const CKernelData* server) {
  return server && server->GetLoginReplyCode() == 1 && server->GetTables() &&
         !server->IsFirstLoadPending();
}

// Every icon of the table with its id, at 16 and 32 pixels.
QPixmap IconSheet() {
  struct Row {
    QString label;
    QPixmap small, large;
  };
  std::vector<Row> rows;
  for (int image = 0; image < ConsoleIcons::kItemImages; ++image)
    rows.push_back({QStringLiteral("image %1  %2")
                        .arg(image)
                        .arg(QLatin1String(ConsoleIcons::ItemEntry(image)->name)),
                    ConsoleIcons::ItemPixmap(image, 16), ConsoleIcons::ItemPixmap(image, 32)});
  for (const ConsoleIcons::Entry& e : ConsoleIcons::CommandTable()) {
    QString tip = CMenuBuilder::PromptText(e.id).section(QLatin1Char('\n'), 1);
    const QIcon icon = ConsoleIcons::CommandIcon(e.id);
    rows.push_back(
        {QStringLiteral("%1  %2").arg(e.id).arg(tip.isEmpty() ? QLatin1String(e.name) : tip),
         icon.pixmap(16, 16), icon.pixmap(32, 32)});
  }
  const int columns = 4, rowHeight = 36, columnWidth = 330;
  const int lines = int(rows.size() + columns - 1) / columns;
  QPixmap sheet(columns * columnWidth, lines * rowHeight + 8);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  QFont font = QApplication::font();
  font.setPointSize(8);
  p.setFont(font);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int x = int(i / size_t(lines)) * columnWidth + 4;
    const int y = int(i % size_t(lines)) * rowHeight + 4;
    p.drawPixmap(x, y + 8, rows[i].small);
    p.drawPixmap(x + 20, y, rows[i].large);
    p.drawText(QRect(x + 58, y, columnWidth - 62, 32), Qt::AlignVCenter, rows[i].label);
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir scratch;
  // Settings, kept answers and the single-instance socket stay private to this run.
  setenv("ZLM_REGISTRY_ROOT", qPrintable(scratch.filePath(QStringLiteral("registry"))), 1);
  QDir().mkpath(scratch.filePath(QStringLiteral("run")));
  setenv("XDG_RUNTIME_DIR", qPrintable(scratch.filePath(QStringLiteral("run"))), 1);
  QApplication application(argc, argv);
  g_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(g_dir);
  RegisterConsoleStrings();
  ConsoleIcons::InstallFallbackTheme();
  Save(IconSheet(), "icons.png");

  StandIn demo(24);
  StandIn large(20000);
  if (!demo.ok || !large.ok) return 1;

  CQtServerHandOver handOver;
  CConsoleUserInteraction interaction;
  ScriptedLogin login;
  login.ports = {demo.server->Port()};
  CXRInstanceManager guard("TnAdminLook");
  int result = 0;
  {
    CTnAdminApp app(PROGRAM_DIR);
    {
      CXRRegistry profile;
      profile.Create(RegHive::CurrentUser, app.GetProfileKey());
      profile.WriteDword("ShowAtStartupTipOfDay", 0);
      CXRRegistry workspaces;
      workspaces.Create(RegHive::CurrentUser, app.GetProfileKey() + "\\Workspaces");
      workspaces.WriteDword("LoadOnStart", 0);
      workspaces.WriteDword("SaveOnExit", 0);
    }
    CTnAdminAppServices services;
    services.showSplash = false;
    services.instanceGuard = &guard;
    services.loginPrompt = &login;
    if (!app.init({}, services)) return 1;
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1180, 820);
    frame.show();
    CAdminDoc* doc = nullptr;
    const bool up = Pump(
        [&] {
          doc = ConsoleDocument(app);
          return doc && !doc->GetServers().empty() && LoggedIn(doc->GetServers().front());
        },
        30000);
    if (!up) {
      std::fprintf(stderr, "look_screenshots: the console did not log in\n");
      return 1;
    }
    auto* view = frame.MdiArea()->findChild<CMainView*>();
    if (auto* sub = frame.MdiArea()->currentSubWindow()) sub->showMaximized();
    Settle(2500);  // a few live status changes
    view->TreeView().expandAll();
    Settle(300);
    Save(Shot(frame), "main_window.png");

    // The context menu of an endpoint, opened with the right button.
    QTreeView& tree = view->TreeView();
    QModelIndex endpoint;
    for (QModelIndex i = tree.indexAt(QPoint(1, 1)); i.isValid(); i = tree.indexBelow(i))
      if (i.data().toString().startsWith(QLatin1String("Desk")) ||
          i.siblingAtColumn(1).data().toString().startsWith(QLatin1String("2000"))) {
        endpoint = i;
        break;
      }
    if (endpoint.isValid()) {
      tree.scrollTo(endpoint);
      tree.selectionModel()->select(
          endpoint, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      tree.setCurrentIndex(endpoint);
      const QPoint at = tree.visualRect(endpoint).center() + QPoint(40, 0);
      QTimer::singleShot(600, [&frame] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) return;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
          // Offscreen has no screen to grab: put the menu over the window's picture.
          QPixmap shot = frame.grab();
          QPainter p(&shot);
          p.drawPixmap(frame.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
          p.end();
          Save(shot, "context_menu.png");
        } else {
          Save(Shot(frame), "context_menu.png");
        }
        popup->close();
      });
      view->ShowContextMenuAt(at);
      Settle(200);
    }

    // The About box.
    QTimer::singleShot(500, [] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        Save(box->grab(), "about_box.png");
        box->close();
      }
    });
    app.ShowAboutBox();

    // F1 on the tree: the help window with the tree's page; then a window without a page.
    frame.activateWindow();
    tree.setFocus();
    Pump([&] { return frame.Router().Action(57670)->isEnabled(); }, 5000);
    frame.Router().Execute(57670);
    if (CHelpWindow* help = app.Help().WindowOpener().Window()) {
      help->resize(780, 620);
      Settle(300);
      Save(Shot(*help), "help_window.png");
      app.WinHelp(0x20000 + 1234, 1);
      Settle(300);
      Save(Shot(*help), "help_missing_page.png");
      help->close();
    }

    // A large server: the status bar while it arrives and while the tree is built.
    login.ports = {large.server->Port()};
    bool receivingShot = false, buildingShot = false;
    QObject::connect(&CServerLoadProgress::Instance(), &CServerLoadProgress::Receiving, &frame,
                     [&](const QString&, int, qint64 received, qint64 total) {
                       if (receivingShot || received >= total) return;
                       receivingShot = true;
                       Save(Shot(frame), "loading_receiving.png");
                     });
    QObject::connect(&CServerLoadProgress::Instance(), &CServerLoadProgress::Handling, &frame,
                     [&](const QString&, int, qint64) {
                       if (buildingShot) return;
                       buildingShot = true;
                       Save(Shot(frame), "loading_building.png");
                     });
    frame.Router().Execute(CTnAdminApp::ID_LOGIN_NEW);
    Pump([&] { return doc->GetServers().size() == 2 && LoggedIn(doc->GetServers().back()); },
         120000);
    Settle(500);
    Save(Shot(frame), "main_window_two_servers.png");
    // The application takes the window and the documents down without asking.
    doc->CDocument::SetModifiedFlag(false);
  }
  return result;
}
