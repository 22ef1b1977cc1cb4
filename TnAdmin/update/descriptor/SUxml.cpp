/*
 * Reads the fields of an update descriptor out of a DOM tree by slash-separated paths and turns
 * number texts into ints. ReadValues fills the members through GetNodeText, which walks the tree
 * with FindFirst; a path that leads nowhere yields an empty string, not an error. DescriptorNumber
 * stands apart and works on any text.
 */
#include "SUxml.h"

#include <QStringList>

#include <climits>

namespace {

// Depth-first over the path's steps; children are tried in order, so the first element
// found is the first in document order.
QDomElement FindFirst(const QDomNode& node, const QStringList& steps, int index) {
  // All steps are used up, so node itself is the match; a node that is not an element converts to
  // a null one.
  if (index == steps.size()) return node.toElement();
  for (QDomElement child = node.firstChildElement(steps[index]); !child.isNull();
       child = child.nextSiblingElement(steps[index])) {
    const QDomElement found = FindFirst(child, steps, index + 1);
    // A dead end is not final: if the first "Version" lacks "App", the next sibling "Version" is
    // tried.
    if (!found.isNull()) return found;
  }
  return {};
}

}  // namespace

QString SUxml::GetNodeText(const QDomNode& node, const QString& path) {
  const QStringList steps = path.split(QLatin1Char('/'));
  if (steps.isEmpty()) return {};
  const QDomElement element = FindFirst(node, steps, 0);
  return element.isNull() ? QString() : element.text();
}

// Returns true even when elements are missing; callers see those as empty strings.
bool SUxml::ReadValues(const QDomNode& node) {
  m_zrtVersion = GetNodeText(node, QStringLiteral("ZLMSU/Version/ZRT"));
  m_appVersion = GetNodeText(node, QStringLiteral("ZLMSU/Version/App"));
  m_build = GetNodeText(node, QStringLiteral("ZLMSU/Version/Build"));
  m_name = GetNodeText(node, QStringLiteral("ZLMSU/App/Name"));
  m_description = GetNodeText(node, QStringLiteral("ZLMSU/App/Desc"));
  m_nodeType = GetNodeText(node, QStringLiteral("ZLMSU/App/Node"));
  m_installFile = GetNodeText(node, QStringLiteral("ZLMSU/Install/File"));
  m_defaultParameters = GetNodeText(node, QStringLiteral("ZLMSU/Install/Default"));
  // Parameters left from an earlier read would otherwise mix with the new ones.
  m_parameters.clear();
  const QStringList steps = QStringLiteral("ZLMSU/Install/Parameters").split(QLatin1Char('/'));
  const QDomElement parameters = FindFirst(node, steps, 0);
  // A null element has no children, so a missing list leaves the map empty. A repeated tag keeps
  // its last text.
  for (QDomElement child = parameters.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement())
    m_parameters.insert(child.tagName(), child.text());
  return true;
}

int DescriptorNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                             text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // Capping at 2147483648 in each round prevents overflow on long digit runs, yet still lets
    // "-2147483648" come out exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
