#pragma once

// The software-update wizard of one server, shown modally. Its pages come with the update
// wizard itself; until then the sheet is empty and only closes.

#include <QDialog>

#include <string>

class CKernelData;

class SUwSheet : public QDialog {
  Q_OBJECT

 public:
  // caption: the sheet's title (may be empty); firstPage: the page shown first.
  SUwSheet(const std::string& caption, CKernelData* server, QWidget* parent = nullptr,
           int firstPage = 0);

  CKernelData* GetServer() const { return m_server; }
  int GetFirstPage() const { return m_firstPage; }

 private:
  CKernelData* m_server;
  int m_firstPage;
};
