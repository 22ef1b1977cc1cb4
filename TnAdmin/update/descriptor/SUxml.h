#pragma once

// The update descriptor's values: root "ZLMSU" with "Version" (ZRT, App, Build), "App"
// (Name, Desc, Node) and "Install" (File, Default, Parameters). A value is the whole text
// of the first element the path names, in document order; empty when none does.

#include "CXMLParser.h"

#include <QMap>
#include <QString>

class SUxml : public CXMLParser {
 public:
  explicit SUxml(const QString& path) : CXMLParser(path) {}

  bool ReadValues(const QDomNode& node) override;

  // The text of the first element that the "/"-separated path selects below node.
  static QString GetNodeText(const QDomNode& node, const QString& path);

  QString GetZRTVersion() const { return m_zrtVersion; }
  QString GetAppVersion() const { return m_appVersion; }
  QString GetBuild() const { return m_build; }
  QString GetName() const { return m_name; }
  QString GetDescription() const { return m_description; }
  QString GetNodeType() const { return m_nodeType; }
  QString GetInstallFile() const { return m_installFile; }
  QString GetDefaultParameters() const { return m_defaultParameters; }
  QMap<QString, QString> GetParameters() const { return m_parameters; }

 private:
  QString m_zrtVersion;
  QString m_appVersion;
  QString m_build;
  QString m_name;
  QString m_description;
  QString m_nodeType;
  QString m_installFile;
  QString m_defaultParameters;
  QMap<QString, QString> m_parameters;
};

// A version number as the descriptor writes it: leading blanks, an optional sign and the
// leading digits; text that is not a number gives 0. Clamped to the int range.
int DescriptorNumber(const QString& text);
