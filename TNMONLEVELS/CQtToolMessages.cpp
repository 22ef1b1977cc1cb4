/*
 * Shows each message in a modal Qt box and returns once the user has closed it.
 */
#include "CQtToolMessages.h"

#include "TnmonLevelsStrings.h"

#include <QMessageBox>

void CQtToolMessages::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(TnmonText(IDS_APP_TITLE)),
                  QString::fromStdString(text), QMessageBox::Ok, m_parent);
  box.exec();
}
