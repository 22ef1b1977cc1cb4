/*
 * Lays out and runs the console's message box. BuildMessageBoxTemplate works out wrapped text and
 * rectangles in dialog units scaled by the application font and hands them over in pixels; the
 * constructor creates the controls at those places without measuring again. Run shows the dialog,
 * and a button other than Help, or Esc where it has an answer, ends it through done with a button
 * id. Run then stores that answer if the user touched the check box, so the next call with the
 * same path can skip the box.
 */
#include "CAppMessageBox.h"

#include "AppMessageBox.h"
#include "CDialogBuilder.h"
#include "CTnAdminApp.h"
#include "ModalDialogTracker.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {

struct ButtonKind {
  int id;
  unsigned captionId;
};

constexpr ButtonKind kButtonKinds[] = {
    {IDOK, 32736},  {IDCANCEL, 32737}, {IDABORT, 32738}, {IDRETRY, 32739},    {IDIGNORE, 32740},
    {IDYES, 32741}, {IDNO, 32742},     {IDHELP, 32743},  {IDYESTOALL, 32744}, {IDNOTOALL, 32745},
};

constexpr int kMaxButtons = 5;
constexpr int kMaxCaption = 30;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

QString ButtonCaption(int id) {
  for (const ButtonKind& kind : kButtonKinds) {
    if (kind.id != id) continue;
    return QString::fromStdString(LoadResString(kind.captionId)).left(kMaxCaption);
  }
  return {};
}

QStyle::StandardPixmap IconPixmap(unsigned kind) {
  switch (kind) {
    case MB_ICONHAND:
      return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION:
      return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

int TextWidth(const QFontMetrics& metrics, const QString& text) {
  return metrics
      .boundingRect(QRect(0, 0, 100000, 1000), Qt::TextExpandTabs | Qt::TextSingleLine, text)
      .width();
}

// Breaks each paragraph by words so that no line is wider than maxWidth pixels; a word
// wider than a line is broken inside.
QStringList WrapText(const QString& text, const QFontMetrics& metrics, int maxWidth) {
  QStringList lines;
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
    QString line;
    qsizetype wordStart = 0;  // where the current word begins in line
    for (QChar c : paragraph) {
      const QString candidate = line + c;
      // A space may hang over the limit, since a break trims it off. The first character of a line
      // is taken even if too wide, so a line is never put out empty by a break. With room for four
      // equally wide characters, "ab cd" overflows at d: "ab" is put out and "cd" carries on.
      if (c == QLatin1Char(' ') || TextWidth(metrics, candidate) <= maxWidth || line.isEmpty()) {
        line = candidate;
        if (c == QLatin1Char(' ')) wordStart = line.size();
        continue;
      }
      if (wordStart > 0) {
        // Break before the current word.
        lines << line.left(wordStart).trimmed();
        line = line.mid(wordStart) + c;
      } else {
        // The word alone is wider than a line.
        lines << line;
        line = QString(c);
      }
      // The carried-over text is a word that begins at column 0, so a further overflow splits it
      // inside.
      wordStart = 0;
    }
    // Also reached for an empty paragraph, which keeps blank lines in the text.
    lines << line;
  }
  return lines;
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned style) {
  static const std::vector<int> kSets[] = {
      {IDOK},
      {IDOK, IDCANCEL},
      {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO},
      {IDRETRY, IDCANCEL},
      {IDYES, IDYESTOALL, IDNO, IDNOTOALL},
      {IDYES, IDYESTOALL, IDNO, IDNOTOALL, IDCANCEL},
  };
  // The type bits index the table directly, so the order of the sets must follow the style values:
  // 6 gives the Yes To All set without Cancel. Types beyond 7 get no buttons.
  const unsigned type = style & MB_TYPEMASK;
  if (type >= std::size(kSets)) return {};
  std::vector<int> buttons = kSets[type];
  // The largest set already fills all five places, so there MB_HELP has no effect.
  if ((style & MB_HELP) && buttons.size() < kMaxButtons) buttons.push_back(IDHELP);
  return buttons;
}

unsigned MessageBoxIconKind(unsigned style) {
  const unsigned icon = style & MB_ICONMASK;
  if (icon != 0) return icon;
  // With no icon asked for, the types made up of OK, Cancel, Yes and No get the exclamation mark;
  // the other types stay without an icon.
  switch (style & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return MB_ICONEXCLAMATION;
    default:
      return 0;
  }
}

MessageBoxTemplate BuildMessageBoxTemplate(const QString& text, const QString& caption,
                                           unsigned style, const QString& checkCaption,
                                           QWidget* owner) {
  MessageBoxTemplate tpl;
  tpl.caption = caption;
  tpl.style = style;
  const QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  // Average letter width, rounded: 364 pixels for the 52 letters give 364 / 26 = 14, and (14 + 1)
  // / 2 = 7. The lower bound of 1 keeps the conversions below from dividing by zero.
  tpl.baseUnitX = std::max(1, (metrics.horizontalAdvance(QLatin1String(kAlphabet)) / 26 + 1) / 2);
  tpl.baseUnitY = std::max(1, metrics.height());
  const int bx = tpl.baseUnitX;
  const int by = tpl.baseUnitY;
  auto px = [bx](int dlu) { return dlu * bx / 4; };
  auto py = [by](int dlu) { return dlu * by / 8; };
  // Pixels to units round up, so that the way back never falls short: with bx 7, 15 pixels become
  // 9 units and 9 units give 15 pixels again, where 8 units would give 14.
  auto dluX = [bx](int pixels) { return (pixels * 4 + bx - 1) / bx; };
  auto dluY = [by](int pixels) { return (pixels * 8 + by - 1) / by; };

  // Width limit: the owner's client width less the frames, the screen when the owner is
  // missing or too small.
  const int frame = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  int limit = owner ? owner->width() - 2 * frame : 0;
  if (limit < 136) {
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    limit = screen ? screen->availableGeometry().width() : 1024;
  }

  // Buttons.
  const std::vector<int> ids = MessageBoxButtons(style);
  int widest = 0;
  int tallest = 0;
  for (int id : ids) {
    const QString caption = ButtonCaption(id);
    // The ampersand marks the access key and is not drawn, so it must not count as width.
    QString shown = caption;
    shown.remove(QLatin1Char('&'));
    widest = std::max(widest, dluX(metrics.horizontalAdvance(shown)));
    tallest = std::max(tallest, dluY(metrics.height()));
    tpl.buttons.push_back({id, caption, {}});
  }
  const int buttonW = std::max(widest, 22) + 4;
  const int buttonH = std::max(tallest, 7) + 4;
  const int count = static_cast<int>(tpl.buttons.size());
  // Gaps stand only between buttons: two of 26 units make 2 * 26 + 4 = 56, and the margins of 8
  // bring the least width to 72.
  const int rowW = count * buttonW + std::max(0, count - 1) * 4;
  const int minW = rowW + 16;

  // Icon and text column.
  tpl.iconKind = MessageBoxIconKind(style);
  // Icon bits that match none of the four known kinds mean no icon and no space reserved for one.
  if (tpl.iconKind != MB_ICONHAND && tpl.iconKind != MB_ICONQUESTION &&
      tpl.iconKind != MB_ICONEXCLAMATION && tpl.iconKind != MB_ICONASTERISK)
    tpl.iconKind = 0;
  const int iconPx = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  const int iconW = tpl.iconKind ? dluX(iconPx) : 0;
  const int iconH = tpl.iconKind ? dluY(iconPx) : 0;
  const int textX = tpl.iconKind ? 8 + iconW + 8 : 8;
  // Margins and two letter widths of slack come off the limit; 40 units remain as a floor, so a
  // large icon in a narrow window cannot drive the width to zero or below.
  const int textMax = std::max(px(40), limit - px(textX) - px(8) - 2 * bx);
  const QStringList lines = WrapText(text, metrics, textMax);
  tpl.text = lines.join(QLatin1Char('\n'));
  int textWpx = 0;
  for (const QString& line : lines) textWpx = std::max(textWpx, TextWidth(metrics, line));
  const int textW = dluX(textWpx);
  const int textH = dluY(static_cast<int>(lines.size()) * metrics.height());
  const int blockH = std::max(textH, iconH);
  // Text shorter than the icon is centred on it: an icon 20 and a text 8 units high give 8 + 6 =
  // 14.
  const int textY = 8 + (iconH > textH ? (iconH - textH) / 2 : 0);
  if (tpl.iconKind) tpl.iconRect = QRect(px(8), py(8), iconPx, iconPx);
  int columnW = textW;

  int y = 8 + blockH;
  int checkH = 0;
  if (!checkCaption.isEmpty()) {
    tpl.hasCheckBox = true;
    tpl.checkCaption = checkCaption;
    QString shown = checkCaption;
    shown.remove(QLatin1Char('&'));
    // Room for the box in front of the caption.
    columnW = std::max(columnW, dluX(metrics.horizontalAdvance(shown)) + 16);
    checkH = dluY(metrics.height()) + 4;
    y += 4;
    tpl.checkRect = QRect(px(textX), py(y), px(columnW), py(checkH));
    y += checkH;
  }
  y += 8;
  const int width = std::max(minW, textX + columnW + 8);
  const int height = y + buttonH + 4;
  tpl.textRect = QRect(px(textX), py(textY), std::max(px(textW), textWpx), py(textH));

  int x = (width - rowW) / 2;
  for (auto& button : tpl.buttons) {
    button.rect = QRect(px(x), py(y), px(buttonW), py(buttonH));
    x += buttonW + 4;
  }
  const unsigned def = (style & MB_DEFMASK) >> 8;
  // MB_DEFBUTTON4, 0x300, gives index 3. An index past the last button falls back to the first.
  tpl.defaultIndex = def < tpl.buttons.size() ? static_cast<int>(def) : 0;
  tpl.size = QSize(std::min(px(width), limit), py(height));
  return tpl;
}

CAppMessageBox::CAppMessageBox(const MessageBoxTemplate& tpl, std::string registryKey,
                               std::string valueName, RegHive root, unsigned helpPrompt,
                               QWidget* owner)
    : QDialog(nullptr),
      m_key(std::move(registryKey)),
      m_value(std::move(valueName)),
      m_root(root),
      m_helpPrompt(helpPrompt),
      m_iconKind(tpl.iconKind),
      m_owner(owner ? owner->window() : nullptr) {
  setObjectName(QStringLiteral("AppMessageBox"));
  setWindowTitle(tpl.caption);
  setFont(QApplication::font());
  bool canClose = false;
  for (const auto& button : tpl.buttons) canClose |= button.id == IDCANCEL || button.id == IDOK;
  Qt::WindowFlags flags =
      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  // Without Cancel or OK, as in a Yes/No box, closing has no answer to stand for it, so the close
  // button is left off.
  if (canClose) flags |= Qt::WindowCloseButtonHint;
  if (tpl.style & MB_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  setWindowModality(Qt::ApplicationModal);
  if (tpl.style & MB_RTLREADING) setLayoutDirection(Qt::RightToLeft);
  m_foreground = (tpl.style & (MB_SETFOREGROUND | MB_TOPMOST)) != 0;

  for (const auto& button : tpl.buttons) {
    if (button.id == IDCANCEL) m_escapeAnswer = IDCANCEL;
  }
  // Cancel wins over OK wherever it stands in the row; 0 remains when neither exists, and reject
  // then does nothing.
  if (m_escapeAnswer == 0) {
    for (const auto& button : tpl.buttons) {
      if (button.id == IDOK) m_escapeAnswer = IDOK;
    }
  }

  if (tpl.iconKind) {
    const DlgItem item{IDC_MSGBOX_ICON, DlgKind::Static, "", 0, 0, 0, 0};
    auto* icon = static_cast<QLabel*>(CDialogBuilder::CreateControl(this, item));
    icon->setGeometry(tpl.iconRect);
    icon->setPixmap(
        style()->standardIcon(IconPixmap(tpl.iconKind), nullptr, this).pixmap(tpl.iconRect.size()));
    icon->setProperty("iconKind", tpl.iconKind);
  }
  const DlgItem textItem{IDC_MSGBOX_TEXT, DlgKind::Static, "", 0, 0, 0, 0, DS_MULTILINE};
  auto* label = static_cast<QLabel*>(CDialogBuilder::CreateControl(this, textItem));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setText(tpl.text);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setAlignment(((tpl.style & MB_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  label->setGeometry(tpl.textRect);

  if (tpl.hasCheckBox && !m_value.empty()) {
    const std::string caption = tpl.checkCaption.toStdString();
    const DlgItem item{IDC_DONT_SHOW_AGAIN, DlgKind::CheckBox, caption.c_str(), 0, 0, 0, 0};
    m_check = static_cast<QCheckBox*>(CDialogBuilder::CreateControl(this, item));
    m_check->setGeometry(tpl.checkRect);
    m_check->setChecked(false);
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
      m_checked = on;
      m_touched = true;
    });
  }

  for (size_t i = 0; i < tpl.buttons.size(); ++i) {
    const auto& button = tpl.buttons[i];
    const std::string caption = button.caption.toStdString();
    const bool isDefault = static_cast<int>(i) == tpl.defaultIndex;
    const DlgItem item{
        button.id, isDefault ? DlgKind::DefButton : DlgKind::Button, caption.c_str(), 0, 0, 0, 0};
    auto* push = static_cast<QPushButton*>(CDialogBuilder::CreateControl(this, item));
    push->setGeometry(button.rect);
    // Qt makes dialog buttons auto-default, which would let Enter follow the focus; switched off,
    // Enter goes to the chosen default.
    push->setAutoDefault(false);
    push->setDefault(isDefault);
    if (isDefault) m_default = push;
    const int id = button.id;
    connect(push, &QPushButton::clicked, this, [this, id] { Press(id); });
  }
  setFixedSize(tpl.size);
}

void CAppMessageBox::Press(int id) {
  if (id == IDHELP) {
    // Help leaves the box up and asks for the page of the box's prompt.
    if (CTnAdminApp* app = CTnAdminApp::Instance())
      app->WinHelp(m_helpPrompt, CHelpService::HELP_CONTEXT);
    return;
  }
  done(id);
}

void CAppMessageBox::reject() {
  // QDialog calls this for Esc and for closing the window. With no escape answer the box simply
  // stays open.
  if (m_escapeAnswer != 0) done(m_escapeAnswer);
}

void CAppMessageBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QApplication::beep();  // the box's sound
  if (m_foreground) {
    raise();
    activateWindow();
  }
  if (m_default) m_default->setFocus(Qt::OtherFocusReason);
}

int CAppMessageBox::Run() {
  if (m_owner && m_owner->isVisible()) {
    // Centred over its owner, and kept above it by the window system.
    winId();
    // The window handle is null until winId has created the native window, and the tie to the
    // owner has to exist before the box is shown.
    if (QWindow* own = windowHandle()) own->setTransientParent(m_owner->windowHandle());
    move(m_owner->frameGeometry().center() - rect().center());
  }
  const int answer = CModalDialogTracker::RunModal(*this);
  // An untouched check box leaves the registry alone. Ticked and answered with Yes To All, 10 is
  // stored and returned by the next call; ticked and cleared again, 0 is stored, which lets the
  // box appear.
  if (m_check && m_touched) {
    // A key that cannot be created or a value that cannot be written loses the answer only.
    CXRRegistry registry;
    registry.Connect(m_root);
    if (registry.Create(m_key)) registry.WriteDword(m_value, m_checked ? uint32_t(answer) : 0u);
  }
  return answer;
}
