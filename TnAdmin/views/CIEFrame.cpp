/*
 * Puts an address box and a busy animation above a web page view and turns user input into calls
 * on that view. Enter in the box or a pick from its list ends in NavigateTo, while the accelerator
 * keys are caught in event() and run through the view's own update and command handlers. In the
 * other direction the view reports through SetAddress, AddAddress and the animation methods.
 * RegisterWebBrowserTables has to run before the keys can be found, and SetView has to be called
 * for the bar to get its place in the window.
 */
#include "CIEFrame.h"

#include "CBusyAnimation.h"
#include "CIEView.h"
#include "MenuTables.h"

#include "util/StringTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One number serves as the key of both tables and as the id handed to the base frame, so the three
// must agree.
constexpr unsigned kWebBrowserId = 407;

// MenuPopup opens a level and the matching MenuEnd closes it, which is how Fonts and Views come to
// lie inside View. A missing MenuEnd would shift every entry after it one level down.
const MenuEntry kWebBrowserMenu[] = {
    MenuPopup("&File"),
    MenuItem(57600, "&New\tCtrl+N"),
    MenuItem(57601, "&Open...\tCtrl+O"),
    MenuItem(57602, "&Close"),
    MenuSeparator(),
    MenuItem(57607, "&Print...\tCtrl+P"),
    MenuItem(57605, "Page S&etup..."),
    MenuSeparator(),
    MenuItem(57665, "E&xit"),
    MenuEnd(),
    MenuPopup("&View"),
    MenuItem(59393, "&Status Bar"),
    MenuItem(32819, "A&ddress Bar"),
    MenuSeparator(),
    MenuPopup("Fo&nts"),
    MenuItem(32782, "Largest"),
    MenuItem(32783, "Large"),
    MenuItem(32784, "Medium"),
    MenuItem(32785, "Small"),
    MenuItem(32786, "Smallest"),
    MenuEnd(),
    MenuSeparator(),
    MenuItem(32778, "Sto&p\tEsc"),
    MenuItem(32847, "&Refresh\tF5"),
    MenuSeparator(),
    MenuPopup("&Views"),
    MenuItem(32859, "&Main"),
    MenuItem(32860, "&Node Status"),
    MenuEnd(),
    MenuEnd(),
    MenuPopup("&Window"),
    MenuItem(57650, "&Cascade"),
    MenuItem(57651, "&Tile"),
    MenuEnd(),
    MenuPopup("&Help"),
    MenuItem(57667, "&Contents"),
    MenuItem(57666, "&Index..."),
    MenuSeparator(),
    MenuItem(57664, "&About Zudozerovozoz..."),
    MenuEnd(),
};

// The only keys event() takes for the page. Others named in the menu texts, such as Ctrl+P, are
// not claimed there.
const AccelEntry kWebBrowserAccelerators[] = {{32778, "Esc"}, {32847, "F5"}};

}  // namespace

void RegisterWebBrowserTables() {
  CMenuTables::RegisterMenu(kWebBrowserId, kWebBrowserMenu);
  CMenuTables::RegisterAccelerators(kWebBrowserId, kWebBrowserAccelerators);
}

CIEFrame::CIEFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent)
    : CGatekeeperChildFrame(tpl, doc, kWebBrowserId, parent),
      m_bar(new QWidget),
      m_address(new QComboBox(m_bar)),
      m_animation(new CBusyAnimation(m_bar)) {
  // The bar has no parent yet; SetView gives it one by adding it to the client's layout.
  m_bar->setObjectName(QStringLiteral("addressBar"));
  auto* label = new QLabel(QString::fromStdString(LoadResString(kAddressLabelId)), m_bar);
  m_address->setObjectName(QStringLiteral("address"));
  m_address->setEditable(true);
  // The list holds visited addresses only: typing one adds nothing, and no completer
  // answers Enter a second time.
  m_address->setInsertPolicy(QComboBox::NoInsert);
  m_address->setCompleter(nullptr);
  m_address->setMinimumWidth(200);
  m_address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  label->setBuddy(m_address);
  auto* row = new QHBoxLayout(m_bar);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(label);
  row->addWidget(m_address, 1);
  row->addWidget(m_animation);
  // Enter is taken before the combo box sees it, which would report it as a choice too.
  m_address->lineEdit()->installEventFilter(this);
  connect(m_address, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { NavigateTo(m_address->itemText(index)); });

  OnCommand(ID_ADDRESS_BAR, [this] { m_bar->setVisible(!m_bar->isVisible()); });
  OnUpdateCommand(ID_ADDRESS_BAR, [this](CCmdUI& ui) {
    ui.Enable(true);
    // isVisibleTo ignores whether the frame itself is on screen, so the check mark reflects the
    // bar's own state even while the frame is hidden.
    ui.SetCheck(m_bar->isVisibleTo(this) ? 1 : 0);
  });
}

void CIEFrame::SetView(CViewWidget* view) {
  // The frame knows the view first; then the view moves below the bar into the client,
  // which takes its place in the frame.
  CGatekeeperChildFrame::SetView(view);
  auto* client = new QWidget;
  client->setObjectName(QStringLiteral("webClient"));
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(m_bar);
  // The stretch of 1 gives the page all the height the bar leaves. Adding the view to this layout
  // also makes the client its parent, so it must happen before the client becomes the frame's
  // widget.
  column->addWidget(view, 1);
  setWidget(client);
}

CIEView* CIEFrame::WebView() const { return qobject_cast<CIEView*>(View()); }

void CIEFrame::SetAddress(const QString& url) {
  if (m_address) m_address->setEditText(url);
}

void CIEFrame::AddAddress(const QString& url) {
  if (!m_address || url.isEmpty()) return;
  // Revisiting an address adds no duplicate. The comparison is exact and respects case, so two
  // spellings of one page make two entries.
  if (m_address->findText(url, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
  m_address->addItem(url);
  m_address->setEditText(url);
}

void CIEFrame::StartAnimation() { m_animation->Play(); }

void CIEFrame::StopAnimation() { m_animation->Stop(); }

void CIEFrame::OpenAnimation(int clipId) { m_animation->Open(clipId); }

void CIEFrame::NavigateTo(const QString& url) {
  // The view trims the text and ignores a blank one, so the callers here pass it on unchecked.
  if (CIEView* view = WebView()) view->Navigate(url);
}

bool CIEFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_address->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      NavigateTo(m_address->currentText());
      // Returning true ends the key's handling; the line edit and the combo box do not see it, so
      // one Enter navigates once.
      return true;
    }
  }
  return CGatekeeperChildFrame::eventFilter(watched, event);
}

unsigned CIEFrame::AcceleratorCommand(const QKeyEvent& key) {
  const QKeySequence pressed(key.keyCombination());
  // Modifiers are part of the comparison, so Ctrl+F5 does not match F5. PortableText keeps the
  // parsing of the table independent of the user's language.
  for (const AccelEntry& entry : CMenuTables::Accelerators(kWebBrowserId))
    if (QKeySequence(QString::fromUtf8(entry.key), QKeySequence::PortableText) == pressed)
      return entry.id;
  return 0;
}

bool CIEFrame::event(QEvent* event) {
  // The page's own keys win over the main window's: F5 reloads here instead of refreshing
  // the server, Escape stops the load.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (const unsigned id = AcceleratorCommand(*key)) {
      // Accepting the ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
      // firing a shortcut. The command therefore runs only in the KeyPress pass; running it in
      // both would do it twice per key.
      event->accept();
      if (event->type() == QEvent::KeyPress) {
        CIEView* view = WebView();
        CCmdUI ui(id);
        // The view's update handler decides, as for a menu.
        if (view && (!view->OnUpdateCmdMsg(ui) || ui.m_enabled.value_or(true))) view->OnCmdMsg(id);
      }
      // A table key is consumed even when its command is disabled or no view exists, so it does
      // not fall through to the base frame.
      return true;
    }
  }
  return CGatekeeperChildFrame::event(event);
}
