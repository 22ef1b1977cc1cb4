#pragma once

// Reads an update descriptor into a DOM document and hands the document node to the
// subclass's value reader. A descriptor is outside input: its size is bounded before it is
// parsed, and a document with a DTD is refused, so no entity is declared, expanded or
// fetched from outside.

#include <QDomDocument>
#include <QString>

#include <functional>
#include <memory>

class CXMLParser {
 public:
  // Creates the DOM document; null when no reader can be made.
  using DocumentFactory = std::function<std::unique_ptr<QDomDocument>()>;
  static constexpr qint64 kMaxDescriptorSize = 1024 * 1024;

  explicit CXMLParser(const QString& path);
  virtual ~CXMLParser();
  CXMLParser(const CXMLParser&) = delete;
  CXMLParser& operator=(const CXMLParser&) = delete;

  // Reads the values from the document node; true when read.
  virtual bool ReadValues(const QDomNode& node) = 0;

  // Drops a document held before and creates a new one. False when that fails.
  bool CreateDocument();
  // Loads the file and reads its values. False when there is no document, the file cannot
  // be read, is too large, has a DTD or is not well-formed XML.
  bool Load();
  // The same for descriptor text already in memory.
  bool LoadContent(const QByteArray& content);

  const QString& GetPath() const { return m_path; }

  // Replaces the factory (tests make it fail); returns the previous one. Null: the default.
  static DocumentFactory SetDocumentFactory(DocumentFactory factory);

 protected:
  QString m_path;
  std::unique_ptr<QDomDocument> m_document;
};
