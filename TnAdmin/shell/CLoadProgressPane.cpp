/*
 * Keeps a load state per server in m_servers and shows one of them at a time in a label and a bar.
 * Signals from CServerLoadProgress update the state, and each receiving or handling report makes
 * its server the shown one. When the shown server ends, the first remaining one in name order
 * takes its place; after the last one the pane hides.
 */
#include "CLoadProgressPane.h"

#include "CServerLoadProgress.h"
#include "ResourceStrings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace {

QString Megabytes(qint64 bytes) {
  // A megabyte is 1048576 bytes here, so 1572864 bytes read "1.5".
  return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

CLoadProgressPane::CLoadProgressPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadProgress"));
  m_label = new QLabel(this);
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_bar->setFixedWidth(160);
  m_bar->setMaximumHeight(14);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_label);
  layout->addWidget(m_bar);
  hide();
  CServerLoadProgress& progress = CServerLoadProgress::Instance();
  connect(&progress, &CServerLoadProgress::Receiving, this,
          [this](const QString& server, int, qint64 received, qint64 total) {
            OnReceiving(server, received, total);
          });
  connect(&progress, &CServerLoadProgress::Handling, this,
          [this](const QString& server, int, qint64) { OnHandling(server); });
  connect(&progress, &CServerLoadProgress::Ended, this, &CLoadProgressPane::OnEnded);
}

QString CLoadProgressPane::Text() const {
  // isVisibleTo leaves the parent's own visibility out, so the text can be read before the window
  // is on screen.
  return isVisibleTo(parentWidget()) ? m_label->text() : QString();
}

void CLoadProgressPane::OnReceiving(const QString& server, qint64 received, qint64 total) {
  State& state = m_servers[server];
  state.building = false;
  // The total must not be negative, as std::clamp needs ordered bounds. A count above the total
  // shows as complete.
  state.received = std::clamp<qint64>(received, 0, total);
  state.total = total;
  ShowState(server);
}

void CLoadProgressPane::OnHandling(const QString& server) {
  m_servers[server].building = true;
  ShowState(server);
  // The handler keeps the event loop waiting: lay the status bar out and paint it now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (QWidget* bar = parentWidget()) bar->repaint();
}

void CLoadProgressPane::OnEnded(const QString& server) {
  m_servers.erase(server);
  if (m_servers.empty()) {
    m_shown.clear();
    hide();
    return;
  }
  // The end of a server that is not shown changes nothing on screen.
  if (server == m_shown) ShowState(m_servers.begin()->first);
}

void CLoadProgressPane::ShowState(const QString& server) {
  const State& state = m_servers[server];
  m_shown = server;
  if (state.building) {
    m_label->setText(ResString(IDS_BUILDING).arg(server));
    // A range from 0 to 0 turns the bar into a busy indicator.
    m_bar->setRange(0, 0);
  } else {
    m_label->setText(
        ResString(IDS_RECEIVING).arg(server, Megabytes(state.received), Megabytes(state.total)));
    // Counting in thousandths keeps large byte counts out of the bar's int range: 300 of 400 MB
    // gives 750. A total of zero shows an empty bar.
    m_bar->setRange(0, 1000);
    m_bar->setValue(state.total > 0 ? int(state.received * 1000 / state.total) : 0);
  }
  show();
}
