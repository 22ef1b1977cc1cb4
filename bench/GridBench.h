#pragma once

// What the benchmarks of the console's record grids share: opening one of our grid views on a
// document, a plain QTableView over ready texts at our grid's geometry, and scrolling either
// from the first page to the last with every page painted.

#include "CAdminDoc.h"
#include "CKernelData.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "tables/ServerTableFactory.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace bench {

// The server's console tables as after a first load holding only the administrator "admin" at
// level 3; the benchmark adds its own table to them.
inline void LoadAdministrator(CKernelData& server) {
  server.SetUserName("admin");
  server.SetAdminNodeNumber("admin");
  server.ResetData();
  auto admins = CreateServerTable(3);
  admins->AddRecord();
  admins->SetText("AdminName", "admin");
  admins->SetByte("AdminLevel", 3);
  admins->BuildKeys(true);
  server.SetFirstLoadPending(true);
  CDatabaseMsg load;
  load.AddTableCopy(admins.get());
  const uint8_t* wire = load.BuildWireMessage(DB_ADDNEW, 0, true);
  if (!wire || !server.ParseDatabaseMessage(wire, load.GetWireLength()) ||
      !server.ApplyLastMessage() || !server.GetTables()) {
    std::fprintf(stderr, "the administrator did not load\n");
    std::exit(1);
  }
}

// Every page from the first to the last, painted (rendered into an image); the number of pages.
inline int ScrollEndToEnd(QTableView& view) {
  QApplication::processEvents();
  QScrollBar* bar = view.verticalScrollBar();
  QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  const int page = qMax(1, bar->pageStep());
  int pages = 0;
  for (int value = 0;; value += page) {
    bar->setValue(qMin(value, bar->maximum()));
    view.viewport()->render(&image);
    ++pages;
    if (value >= bar->maximum()) break;
  }
  return pages;
}

// One of our grid views, shown on the document for the server.
template <class View>
View* OpenGridView(CAdminDoc& doc, CKernelData& server, int width, int height) {
  auto* view = new View();
  view->SetServer(&server);
  doc.AddView(view);
  view->resize(width, height);
  view->OnInitialUpdate();
  view->show();
  return view;
}

template <class View>
void CloseGridView(CAdminDoc& doc, CKernelData& server, View* view) {
  doc.RemoveView(view);
  delete view;
  server.GridLayouts().clear();
}

// Our grid as the view lays it out: the plain view is given the same.
struct GridGeometry {
  QSize size;
  int rowHeight = 0;
  int rowNumberWidth = 0;
  std::vector<int> widths;
};

// Opens our view once (outside any clock) and reads its grid's geometry.
template <class View>
GridGeometry MeasureGridView(CKernelData& server, int width, int height, int columns) {
  CAdminDoc doc;
  View* view = OpenGridView<View>(doc, server, width, height);
  QApplication::processEvents();
  GridGeometry g;
  QTableView& grid = view->Grid();
  g.size = grid.size();
  g.rowHeight = grid.verticalHeader()->defaultSectionSize();
  g.rowNumberWidth = grid.verticalHeader()->isVisible() ? grid.verticalHeader()->width() : 0;
  for (int c = 0; c < columns; ++c) g.widths.push_back(grid.columnWidth(c));
  CloseGridView(doc, server, view);
  return g;
}

// Texts made before the clock, answered as they are.
template <int Columns>
class PlainTextModel : public QAbstractTableModel {
 public:
  using Rows = std::vector<std::array<QString, Columns>>;
  explicit PlainTextModel(const Rows& texts) : m_texts(texts) {}
  int rowCount(const QModelIndex& p = {}) const override {
    return p.isValid() ? 0 : int(m_texts.size());
  }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : Columns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return m_texts[size_t(index.row())][size_t(index.column())];
  }

 private:
  const Rows& m_texts;
};

// A plain QTableView over the model at our grid's geometry, shown.
inline std::unique_ptr<QTableView> OpenPlainView(QAbstractItemModel& model,
                                                 const GridGeometry& geometry) {
  auto view = std::make_unique<QTableView>();
  view->setModel(&model);
  view->resize(geometry.size);
  view->verticalHeader()->setDefaultSectionSize(geometry.rowHeight);
  view->verticalHeader()->setVisible(geometry.rowNumberWidth > 0);
  view->verticalHeader()->setFixedWidth(geometry.rowNumberWidth);
  for (size_t c = 0; c < geometry.widths.size(); ++c)
    view->setColumnWidth(int(c), geometry.widths[c]);
  view->show();
  return view;
}

}  // namespace bench
