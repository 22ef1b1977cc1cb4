#pragma once

// The stand-in for a page the console does not have yet: it carries the class name the
// page table knows, the page's title, shows a short note, follows the node pages' rule of
// who may see it and edits nothing. Registering them all makes page sets, their
// intersections and categories those of the finished console; a real page registered
// under the same class name takes its place.

#include "CNodePropertyPage.h"

#include <string>

class CPlaceholderPage : public CNodePropertyPage {
  Q_OBJECT

 public:
  static constexpr int kNoteId = 1000;

  explicit CPlaceholderPage(const DialogTemplate& tpl);

  // Title and dialog id of a placeholder class; the title is made from the class name when
  // the table has none.
  static std::string TitleOf(const std::string& pageClass);
  static int DialogIdOf(const std::string& pageClass);
};

// Registers the console's own pages (RegisterNodePages), then a placeholder for every class of
// the page table that has no page registered.
// Returns how many placeholders it registered.
int RegisterPlaceholderPages();
