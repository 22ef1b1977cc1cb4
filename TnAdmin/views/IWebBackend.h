#pragma once

// The browser engine behind the embedded web view: it shows pages in its widget, loads,
// stops and reloads them, zooms their text in five steps, prints, and reports the five
// events the view follows. The application installs the engine; tests script a fake.

#include <QObject>
#include <QString>

class QWidget;

class IWebBackend : public QObject {
  Q_OBJECT

 public:
  // Text sizes, as the Fonts menu lists them from Largest down.
  static constexpr int kSmallest = 0;
  static constexpr int kMedium = 2;
  static constexpr int kLargest = 4;

  using QObject::QObject;
  ~IWebBackend() override = default;

  // What shows the page (owned by the backend until the view takes it into its layout).
  virtual QWidget* Widget() = 0;
  virtual void Navigate(const QString& url) = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  // 0 (Smallest) to 4 (Largest); other values are ignored.
  virtual void SetZoom(int level) = 0;
  virtual int GetZoom() const = 0;
  // The print and page-setup dialogs; parent: their owner.
  virtual void Print(QWidget* parent) = 0;
  virtual void PageSetup(QWidget* parent) = 0;
  // Between the start of a download and its end.
  virtual bool IsLoading() const = 0;

 signals:
  // The page at the address is shown (the address may differ from the one asked for).
  void NavigateComplete(const QString& url);
  void DownloadBegin();
  void DownloadComplete();
  void TitleChange(const QString& title);
  // The page and everything it refers to have loaded.
  void DocumentComplete(const QString& url);
};
