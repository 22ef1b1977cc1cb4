#pragma once

// The frame of the embedded web view: a bar with the "Address" box (an editable list of the
// addresses visited in this window) and the busy animation above the page. Enter in the box
// or a choice from its list navigates the view; 32819 shows or hides the bar. Escape and F5
// stop and reload the page (accelerator table 407).

#include "CGatekeeperChildFrame.h"
#include "IWebBrowserFrame.h"

class CBusyAnimation;
class CIEView;
class QComboBox;

class CIEFrame : public CGatekeeperChildFrame, public IWebBrowserFrame {
  Q_OBJECT

 public:
  static constexpr unsigned ID_ADDRESS_BAR = 32819;
  static constexpr unsigned kAddressLabelId = 1173;  // "Address"

  CIEFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent = nullptr);

  // Puts the view below the bar.
  void SetView(CViewWidget* view);
  CIEView* WebView() const;

  // The address text (only while the bar exists).
  void SetAddress(const QString& url);
  // Appends the text to the list unless an item has exactly that text.
  void AddAddress(const QString& url);
  void StartAnimation();
  void StopAnimation();
  void OpenAnimation(int clipId);

  // IWebBrowserFrame: what the document does when it shows a device's pages here.
  void SetFrameAnimation(int clipId) override { OpenAnimation(clipId); }
  void Navigate(const std::string& url) override { NavigateTo(QString::fromStdString(url)); }

  QComboBox* AddressBox() const { return m_address; }
  CBusyAnimation* Animation() const { return m_animation; }
  QWidget* AddressBar() const { return m_bar; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NavigateTo(const QString& url);
  // The command of a key in table 407, 0 for none.
  static unsigned AcceleratorCommand(const QKeyEvent& key);

  QWidget* m_bar;
  QComboBox* m_address;
  CBusyAnimation* m_animation;
};

// Registers menu and accelerator table 407.
void RegisterWebBrowserTables();
