/*
 * Stores a 32-bit word on the system clipboard under a MIME type derived from the format name, and
 * reads it back. SetWord, GetWord and HasFormat all go through MimeType, so they agree on the
 * name. Without a clipboard, writing does nothing and reading reports false.
 */
#include "CQtDocumentClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString CQtDocumentClipboard::MimeType(const std::string& format) {
  static const std::string kDocumentPrefix = "XR_TNADMIN_DOC";
  if (format.compare(0, kDocumentPrefix.size(), kDocumentPrefix) == 0)
    return QStringLiteral("application/x-tnadmin-doc-") +
           QString::fromStdString(format.substr(kDocumentPrefix.size()));
  return QStringLiteral("application/x-") + QString::fromStdString(format);
}

void CQtDocumentClipboard::SetWord(const std::string& format, uint32_t word) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  QByteArray bytes(4, '\0');
  // Shifting fixes the byte order whatever the host uses: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = char((word >> (8 * i)) & 0xFF);
  auto* data = new QMimeData;
  // What the clipboard holds stays (a grid's copied texts), as formats added to an open
  // clipboard do.
  if (const QMimeData* held = clipboard->mimeData())
    for (const QString& type : held->formats()) data->setData(type, held->data(type));
  // Set after the copied formats, so the new word replaces an older one of the same type. The
  // clipboard then takes ownership of the data object.
  data->setData(MimeType(format), bytes);
  clipboard->setMimeData(data);
}

bool CQtDocumentClipboard::GetWord(const std::string& format, uint32_t& word) const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr || !data->hasFormat(MimeType(format))) return false;
  const QByteArray bytes = data->data(MimeType(format));
  if (bytes.size() != 4) return false;
  // The output is touched only after the checks have passed, so a false result leaves the caller's
  // value as it was.
  word = 0;
  // The cast to uint8_t stops sign extension: a byte FF held in a signed char would otherwise set
  // all the higher bits too.
  for (int i = 0; i < 4; ++i) word |= uint32_t(uint8_t(bytes[i])) << (8 * i);
  return true;
}

bool CQtDocumentClipboard::HasFormat(const std::string& format) const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data != nullptr && data->hasFormat(MimeType(format));
}

void CQtDocumentClipboard::Empty() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}
