/*
 * Builds a modal dialog with just a Cancel button, which rejects it; server and first page are
 * only stored, and the stretch keeps the button at the bottom.
 */
#include "SUwSheet.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

SUwSheet::SUwSheet(const std::string& caption, CKernelData* server, QWidget* parent, int firstPage)
    : QDialog(parent), m_server(server), m_firstPage(firstPage) {
  setObjectName(QStringLiteral("SUwSheet"));
  setWindowTitle(QString::fromStdString(caption));
  setModal(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(buttons);
}
