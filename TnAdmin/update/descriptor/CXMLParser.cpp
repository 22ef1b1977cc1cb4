#include "CXMLParser.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_factoryLock;
CXMLParser::DocumentFactory g_factory;

// Well-formed and without a DTD: internal entity declarations could blow up on expansion
// and external ones name files or addresses of somebody else's choice.
bool IsPlainXml(const QByteArray& content) {
  QXmlStreamReader reader(content);
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::DTD) return false;
  }
  return !reader.hasError();
}

}  // namespace

CXMLParser::CXMLParser(const QString& path) : m_path(path) {}

CXMLParser::~CXMLParser() = default;

CXMLParser::DocumentFactory CXMLParser::SetDocumentFactory(DocumentFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  DocumentFactory previous = std::move(g_factory);
  g_factory = std::move(factory);
  return previous;
}

bool CXMLParser::CreateDocument() {
  m_document.reset();
  DocumentFactory factory;
  {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    factory = g_factory;
  }
  m_document = factory ? factory() : std::make_unique<QDomDocument>();
  return m_document != nullptr;
}

bool CXMLParser::Load() {
  if (!m_document) return false;
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Read one byte past the bound so that a larger file is noticed whatever its status says,
  // in pieces, so that a small file costs no more than its size.
  QByteArray content;
  while (content.size() <= kMaxDescriptorSize) {
    const QByteArray piece =
        file.read(std::min<qint64>(64 * 1024, kMaxDescriptorSize + 1 - content.size()));
    if (piece.isEmpty()) break;
    content += piece;
  }
  if (content.size() > kMaxDescriptorSize) return false;
  return LoadContent(content);
}

bool CXMLParser::LoadContent(const QByteArray& content) {
  if (!m_document || content.size() > kMaxDescriptorSize) return false;
  if (!IsPlainXml(content)) return false;
  if (!m_document->setContent(content)) return false;
  return ReadValues(*m_document);
}
