/*
 * Asks for file paths with Qt's static file dialogs and returns them as UTF-8, empty when the user
 * cancels. The tracker scope lasts until the function returns, and so covers the whole time the
 * dialog is open.
 */
#include "QtDocumentDialogs.h"

#include "CMainFrameBase.h"
#include "FrameworkStrings.h"
#include "ModalDialogTracker.h"
#include "ResourceStrings.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QString Filter(const std::string& filterName) {
  QString filter = QString::fromStdString(filterName);
  const QString all = ResString(IDS_ALL_FILES_FILTER);
  // Qt separates filters with ";;", which is left out when either part is empty.
  if (!all.isEmpty()) filter += filter.isEmpty() ? all : QStringLiteral(";;") + all;
  return filter;
}

}  // namespace

std::string QtDocumentDialogs::GetOpenFileName(const std::string& filterName, const std::string&) {
  CModalDialogTracker::Scope modal;
  return QFileDialog::getOpenFileName(m_parent, {}, {}, Filter(filterName)).toStdString();
}

std::string QtDocumentDialogs::GetSaveFileName(const std::string& proposal,
                                               const std::string& filterName,
                                               const std::string& extension) {
  CModalDialogTracker::Scope modal;
  QString path = QFileDialog::getSaveFileName(m_parent, {}, QString::fromStdString(proposal),
                                              Filter(filterName));
  const QString ext = QString::fromStdString(extension);
  // A name without a suffix gets the extension, which must bring its own dot: "notes" with ".txt"
  // becomes "notes.txt", while "notes.old" stays. A cancelled dialog stays empty.
  if (!path.isEmpty() && !ext.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ext;
  return path.toStdString();
}

void QtDocumentDialogs::ActivateDocument(CDocument& doc) {
  if (auto* frame = qobject_cast<CMainFrameBase*>(m_parent)) frame->ActivateDocument(&doc);
}
