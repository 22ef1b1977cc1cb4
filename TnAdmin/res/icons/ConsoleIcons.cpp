#include "ConsoleIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ConsoleIcons {

namespace {

constexpr const char* kAdded = "emblem-added";

// Item images by image number. Several kinds share a number (the node-type image map), so a
// name fits the family: endpoints show devices, groups show people, servers show servers.
const std::vector<Entry> kItems = {
    {0, "network-server", nullptr},                // ZLM server
    {1, "im-user", nullptr},                       // Zudozerovozoz (administrator)
    {2, "system-users", nullptr},                  // hunting group
    {3, "document-new-from-template", nullptr},    // template
    {4, "camera-video", nullptr},                  // H.323 end point
    {5, "im-user-away", nullptr},                  // login request
    {6, "group", nullptr},                         // administrative group
    {7, "folder", nullptr},                        // "System Items", proxies, bandwidth groups
    {8, "network-server-database", nullptr},       // gatekeeper
    {9, "network-modem", nullptr},                 // gateway
    {10, "meeting-organizer", nullptr},            // MCU
    {11, "internet-services", nullptr},            // gateway service
    {12, "system-run", nullptr},                   // MCU and bridge services
    {13, "computer", nullptr},                     // desktop
    {14, "view-process-users", nullptr},           // gateway service hunting group
    {15, "camera-web", nullptr},                   // Quill
    {16, "x-office-address-book", nullptr},        // LDAP proxy
    {17, "folder-network", nullptr},               // "System Servers"
    {18, "monitor", nullptr},                      // Bastion
    {19, "computer-laptop", nullptr},              // Skiff
    {20, "video-display", nullptr},                // Castor 14 and 16
    {21, "video-television", nullptr},             // MiRO
    {22, "folder-video", nullptr},                 // "Group Systems"
    {23, "folder-favorites", nullptr},             // "Tolvan Systems"
    {24, "security-medium", nullptr},              // MCU permission group
    {25, "resource-group", nullptr},               // Accord hunting group
    {26, "preferences-desktop-display", nullptr},  // Castor 12
    {27, "map-globe", nullptr},                    // zone
    {28, "network-wired-unavailable", nullptr},    // non-registered device
    {29, "network-wired-activated", nullptr},      // permanent non-registered device
    {30, "input-dialpad", nullptr},                // short dial
    {31, "meeting-attending", nullptr},            // Accord meeting room
    {32, "audio-input-microphone", nullptr},       // TnB bridges
    {33, "speedometer", nullptr},                  // ZQA server
    {34, "phone", nullptr},                        // Sonora (Mitel) phone
    {35, "network-wired", nullptr},                // (no kind)
    {36, "network-card", nullptr},                 // (no kind)
    {37, "security-high", nullptr},                // Lattix, Steward
    {38, "preferences-system-network", nullptr},   // SIP proxy
    {39, "smartphone", nullptr},                   // SIP user agent
    {40, "network-rj45-female", nullptr},          // Accord gateway
    {41, "tablet", nullptr},                       // Orbis
    {42, "video-x-generic", nullptr},              // software only, Orbis Pro
    {43, "security-low", nullptr},                 // ad-hoc permission group
    {44, "camera-photo", nullptr},                 // KT 70
    {45, "multimedia-player", nullptr},            // KT 90
};

// Pictures of the page categories (1..20) of a sheet's category bar, by category number.
// Breeze (LGPL-3+, Debian package breeze-icon-theme) has every name.
const std::vector<Entry> kCategories = {
    {1, "video-display", nullptr},                // Display
    {2, "view-conversation-balloon", nullptr},    // Conversation
    {3, "x-office-address-book", nullptr},        // AddressBook
    {4, "call-start", nullptr},                   // Calls
    {5, "user-identity", nullptr},                // User Data
    {6, "network-wired", nullptr},                // Network
    {7, "phone", nullptr},                        // Telephony
    {8, "cpu", nullptr},                          // Hardware
    {9, "preferences-other", nullptr},            // Advanced
    {10, "system-software-update", nullptr},      // Software Update
    {11, "network-card", nullptr},                // Network (of a device)
    {12, "camera-video", nullptr},                // Video
    {13, "camera-web", nullptr},                  // Camera
    {14, "audio-volume-high", nullptr},           // Audio
    {15, "configure", nullptr},                   // Options
    {16, "security-high", nullptr},               // Security
    {17, "network-connect", nullptr},             // H.323 & SIP
    {18, "view-statistics", nullptr},             // Reporting
    {19, "call-outgoing", nullptr},               // Call Control
    {20, "preferences-system-network", nullptr},  // ISDN Call Routing
};

const char* ItemName(int image) {
  return image >= 0 && image < int(kItems.size()) ? kItems[size_t(image)].name : nullptr;
}

const std::vector<Entry> kCommands = {
    // File
    {57600, "document-new", nullptr},
    {57601, "document-open", nullptr},
    {57602, "document-close", nullptr},
    {57603, "document-save", nullptr},
    {57604, "document-save-as", nullptr},
    {57606, "document-print-frame", nullptr},
    {57607, "document-print", nullptr},
    {57609, "document-print-preview", nullptr},
    {57665, "application-exit", nullptr},
    {43008, "document-open-folder", nullptr},
    {43009, "document-save-all", nullptr},
    {43012, "document-close", nullptr},
    {43013, "document-save-as", nullptr},
    {33015, "network-card", nullptr},
    // Edit
    {57634, "edit-copy", nullptr},
    {57635, "edit-cut", nullptr},
    {57636, "edit-find", nullptr},
    {57637, "edit-paste", nullptr},
    {57640, "go-down-search", nullptr},
    {57643, "edit-undo", nullptr},
    {57644, "edit-redo", nullptr},
    {32772, "edit-table-delete-row", nullptr},
    {32773, "document-revert", nullptr},
    // View
    {32792, "document-properties", nullptr},
    {34003, "user-properties", nullptr},
    {32806, "zoom-in", nullptr},
    {32816, "zoom-out", nullptr},
    {32817, "zoom-original", nullptr},
    {32859, "view-list-tree", nullptr},
    {32860, "view-list-details", nullptr},
    {32844, "im-user-online", nullptr},
    {32845, "view-history", nullptr},
    {33069, "x-office-address-book", nullptr},
    {33070, "security-high", nullptr},
    {33126, "phone", nullptr},
    {33148, "input-dialpad", nullptr},
    {33093, "view-statistics", nullptr},
    {33097, "go-home", nullptr},
    {33074, "globe", nullptr},
    {33077, "internet-web-browser", nullptr},
    {33135, "expand-all", nullptr},
    {33136, "collapse-all", nullptr},
    {32850, "view-fullscreen", nullptr},
    {33006, "configure-toolbars", nullptr},
    {33008, "tab-new", nullptr},
    {33009, "view-list-icons", nullptr},
    {33012, "configure", nullptr},
    {57650, "window-duplicate", nullptr},
    {57651, "view-split-left-right", nullptr},
    // ZLM
    {32787, "network-server", kAdded},
    {32789, "network-disconnect", nullptr},
    {32790, "network-connect", nullptr},
    {32791, "view-refresh", nullptr},
    {32793, "network-server", "emblem-remove"},
    {33123, "system-software-update", nullptr},
    {33154, "document-import", nullptr},
    // Nodes
    {32798, "edit-delete", nullptr},
    {33045, "list-remove-user", nullptr},
    {32811, "format-list-ordered", nullptr},
    {33085, "call-start", nullptr},
    {33095, "call-outgoing", nullptr},
    {33082, "call-stop", nullptr},
    {33125, "run-build", nullptr},
    {33155, "go-jump", nullptr},
    {33087, "text-x-log", nullptr},
    {33121, "system-reboot", nullptr},
    {33139, "network-wired-activated", nullptr},
    {33141, "system-run", nullptr},
    {34008, "object-locked", nullptr},
    {32807, "list-add-user", nullptr},
    {33042, "group-new", nullptr},
    {32799, "group", kAdded},
    {32804, "system-users", kAdded},
    {33043, "internet-services", kAdded},
    {33044, "system-run", kAdded},
    {33048, "meeting-organizer", kAdded},
    {33049, "network-modem", kAdded},
    {33050, "camera-video", kAdded},
    {33051, "computer", kAdded},
    {33062, "view-process-users", kAdded},
    {33066, "camera-web", kAdded},
    {33080, "security-medium", kAdded},
    {33081, "map-globe", kAdded},
    {33084, "input-dialpad", kAdded},
    {33088, "network-wired-activated", kAdded},
    {33091, "meeting-attending", kAdded},
    {33094, "phone", kAdded},
    {33130, "network-rj45-female", kAdded},
    {33132, "video-x-generic", kAdded},
    {33134, "security-low", kAdded},
    {33142, "camera-photo", kAdded},
    {33145, "multimedia-player", kAdded},
    // Help
    {57664, "help-about", nullptr},
    {57666, "view-list-text", nullptr},
    {57667, "help-contents", nullptr},
    {57670, "help-contextual", nullptr},
    {57671, "help-contextual", nullptr},
    {33005, "internet-web-browser", nullptr},
    {33076, "help-hint", nullptr},
};

const std::vector<Entry> kWindows = {
    {401, "network-server", nullptr},         // the main frame
    {402, "view-list-tree", nullptr},         // main view
    {403, "im-user-online", nullptr},         // login status
    {404, "view-history", nullptr},           // system logging
    {405, "view-list-details", nullptr},      // node status
    {406, "x-office-address-book", nullptr},  // LDAP servers
    {407, "internet-web-browser", nullptr},   // web browser
    {408, "phone", nullptr},                  // Mitel PBX
    {409, "input-dialpad", nullptr},          // Sonora
    {410, "security-high", nullptr},          // Parapet servers
};

const Entry* Find(const std::vector<Entry>& table, unsigned id) {
  auto it = std::find_if(table.begin(), table.end(), [id](const Entry& e) { return e.id == id; });
  return it == table.end() ? nullptr : &*it;
}

// The stand-in for a missing icon: a plain rounded tile with a ring, no text.
QPixmap DrawnShape(const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = std::min(size.width(), size.height());
  const QRectF tile(1, 1, s - 2, s - 2);
  p.setPen(QPen(QColor(0x4d, 0x4d, 0x4d), std::max<qreal>(1.0, s / 16)));
  p.setBrush(QColor(0xbd, 0xc3, 0xc7));
  p.drawRoundedRect(tile, s / 6, s / 6);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(tile.center(), s / 5, s / 5);
  return pixmap;
}

class CDrawnIconEngine : public QIconEngine {
 public:
  QIconEngine* clone() const override { return new CDrawnIconEngine; }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QPixmap pm = DrawnShape(size);
    if (mode == QIcon::Disabled) {
      QPainter p(&pm);
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.fillRect(pm.rect(), QColor(0, 0, 0, 110));
    }
    return pm;
  }
};

QIcon Drawn() { return QIcon(new CDrawnIconEngine); }

QIcon Themed(const char* name) {
  InstallFallbackTheme();
  if (name == nullptr) return Drawn();
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
  return icon.isNull() ? Drawn() : icon;
}

// A base icon with a small emblem in its lower right corner.
class CEmblemIconEngine : public QIconEngine {
 public:
  CEmblemIconEngine(QIcon base, QIcon emblem)
      : m_base(std::move(base)), m_emblem(std::move(emblem)) {}
  QIconEngine* clone() const override { return new CEmblemIconEngine(m_base, m_emblem); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    m_base.paint(painter, rect, Qt::AlignCenter, mode, state);
    const int side = std::max(8, rect.height() * 5 / 8);
    const QRect corner(rect.right() - side + 1, rect.bottom() - side + 1, side, side);
    m_emblem.paint(painter, corner, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return m_base.availableSizes(mode, state);
  }

 private:
  QIcon m_base;
  QIcon m_emblem;
};

QIcon FromEntry(const Entry* entry) {
  if (entry == nullptr) return Drawn();
  QIcon base = Themed(entry->name);
  if (entry->emblem == nullptr) return base;
  return QIcon(new CEmblemIconEngine(base, Themed(entry->emblem)));
}

// The value of a key, made by `make` the first time it is asked for and kept.
template <typename Key, typename Value, typename Make>
Value Kept(QHash<Key, Value>& cache, const Key& key, Make make) {
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, make());
  return *it;
}

// A square pixmap of the icon at `size` logical pixels, sharp on the screen's pixel ratio.
QPixmap Square(const QIcon& icon, int size) {
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap out(QSize(size, size) * ratio);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::transparent);
  QPainter p(&out);
  icon.paint(&p, QRect(0, 0, size, size));
  return out;
}

}  // namespace

void InstallFallbackTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  // Platforms without a desktop theme (offscreen) look in resources only: add the
  // freedesktop icon folders, ahead of the resources.
  const QString resources = QStringLiteral(":/icons");
  QStringList paths = QIcon::themeSearchPaths();
  const bool hadResources = paths.removeAll(resources) > 0;
  QStringList folders = {QDir::homePath() + QStringLiteral("/.icons")};
  folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory);
  for (const QString& folder : folders)
    if (!paths.contains(folder) && QFileInfo(folder).isDir()) paths << folder;
  if (hadResources) paths << resources;
  QIcon::setThemeSearchPaths(paths);
  QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
  // Without a desktop (a bare X server, the offscreen platform) there is no theme to fall
  // back from.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
}

const std::vector<Entry>& CommandTable() { return kCommands; }
const std::vector<Entry>& ItemTable() { return kItems; }
const std::vector<Entry>& WindowTable() { return kWindows; }
const std::vector<Entry>& CategoryTable() { return kCategories; }

const Entry* CommandEntry(unsigned commandId) { return Find(kCommands, commandId); }
const Entry* ItemEntry(int image) {
  return image >= 0 && image < int(kItems.size()) ? &kItems[size_t(image)] : nullptr;
}

QIcon CommandIcon(unsigned commandId) {
  static QHash<unsigned, QIcon> cache;
  return Kept(cache, commandId, [&] { return FromEntry(CommandEntry(commandId)); });
}

QIcon WindowIcon(unsigned resourceId) {
  static QHash<unsigned, QIcon> cache;
  return Kept(cache, resourceId, [&] { return FromEntry(Find(kWindows, resourceId)); });
}

QIcon CategoryIcon(int category) {
  if (category == 0) return WindowIcon(401);
  static QHash<int, QIcon> cache;
  return Kept(cache, category, [&] { return FromEntry(Find(kCategories, unsigned(category))); });
}

QPixmap ItemPixmap(int image, int size) {
  if (image < 0 || image >= kItemImages || size <= 0) return {};
  static QHash<quint64, QPixmap> cache;
  const quint64 key = (quint64(quint32(size)) << 32) | quint32(image);
  return Kept(cache, key, [&] { return Square(Themed(ItemName(image)), size); });
}

QPixmap OverlayPixmap(int size) {
  static QHash<int, QPixmap> cache;
  return Kept(cache, size, [&] {
    // The emblem sits in the lower left corner, where the item image leaves it visible.
    const int side = std::max(8, size / 2);
    const QPixmap emblem = Square(Themed("emblem-unavailable"), side);
    QPixmap out = Square(QIcon(), size);
    QPainter p(&out);
    p.drawPixmap(QRect(0, size - side, side, side), emblem);
    p.end();
    return out;
  });
}

QPixmap OutdatedPixmap(int size) {
  static QHash<int, QPixmap> cache;
  return Kept(cache, size, [&] { return Square(Themed("emblem-important"), size); });
}

bool HasThemeIcon(const char* name) {
  InstallFallbackTheme();
  return name != nullptr && QIcon::hasThemeIcon(QString::fromLatin1(name));
}

}  // namespace ConsoleIcons
