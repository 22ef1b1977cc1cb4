#pragma once

// The dialog behind AppMessageBoxCore. Each box keeps its own check-box state and registry
// path, so a box opened while another is up (a server message handled under it) never
// changes what the first one stores.

#include "RegistryStore.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;

// The box laid out in memory: what BuildMessageBoxTemplate decides, in pixels.
struct MessageBoxTemplate {
  struct Button {
    int id;
    QString caption;
    QRect rect;
  };
  QString caption;
  QString text;  // wrapped into lines
  unsigned style = 0;
  unsigned iconKind = 0;  // MB_ICONHAND ... or 0
  QRect iconRect;
  QRect textRect;
  bool hasCheckBox = false;
  QString checkCaption;
  QRect checkRect;
  std::vector<Button> buttons;
  int defaultIndex = 0;
  QSize size;
  int baseUnitX = 0;  // pixels per 4 horizontal dialog units
  int baseUnitY = 0;  // pixels per 8 vertical dialog units
};

// The buttons of a box type (the low four bits of the style) with the Help bit; empty for
// types 8-15. At most five: a type that already has five gets no Help button.
std::vector<int> MessageBoxButtons(unsigned style);

// The icon bits in force: the given ones, or the exclamation for types 0, 1, 3 and 4
// without icon bits.
unsigned MessageBoxIconKind(unsigned style);

// Lays the box out for the text, style and check-box caption (empty: no check box) with
// the message font and the owner's width limit (owner null: the screen).
MessageBoxTemplate BuildMessageBoxTemplate(const QString& text, const QString& caption,
                                           unsigned style, const QString& checkCaption,
                                           QWidget* owner);

// AppMessageBoxCore with a caption of the caller's (empty: the application's title).
int AppMessageBoxWithCaption(const std::string& text, const QString& caption, unsigned style,
                             unsigned helpId, const char* registryPath, RegHive root,
                             unsigned checkCaptionId, QWidget* owner);

class CAppMessageBox : public QDialog {
  Q_OBJECT

 public:
  // registryPath empty: no check box (also when it fails the path rule). The owner only
  // places the box and stays below it: the box is nobody's child, so a window that deletes
  // itself while the box is up (the splash) cannot take the box with it.
  CAppMessageBox(const MessageBoxTemplate& tpl, std::string registryKey, std::string valueName,
                 RegHive root, unsigned helpPrompt, QWidget* owner);

  // Runs the box modally; the answer, written to the registry when the check box was touched.
  int Run();

  // The answer that Escape or Close gives (0: none, the box stays).
  int EscapeAnswer() const { return m_escapeAnswer; }
  bool CheckBoxTouched() const { return m_touched; }
  unsigned HelpPrompt() const { return m_helpPrompt; }

 protected:
  // Escape and Close come here.
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Press(int id);

  std::string m_key;
  std::string m_value;
  RegHive m_root;
  unsigned m_helpPrompt;
  unsigned m_iconKind;
  int m_escapeAnswer = 0;
  bool m_checked = false;
  bool m_touched = false;
  bool m_foreground = false;
  QPushButton* m_default = nullptr;
  QCheckBox* m_check = nullptr;
  QPointer<QWidget> m_owner;
};
