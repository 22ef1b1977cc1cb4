/*
 * Checks the document templates that AddConsoleDocTemplates() registers with a document manager.
 * The test passes in two factories, one making plain documents and one noting which frame ids are
 * asked for, then compares every template with a table. The string resources have to be registered
 * first, since the captions are read from them. At the end a new file shows which template the
 * manager chooses.
 */
#include "CDocManager.h"
#include "CDocument.h"
#include "ConsoleDocTemplates.h"
#include "ConsoleStrings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ConsoleDocTemplates, NineTemplatesInSearchOrderWithTheirNamesAndResources) {
  RegisterConsoleStrings();
  CDocManager manager;
  std::vector<unsigned> framesAskedFor;
  AddConsoleDocTemplates(
      manager, [] { return std::make_unique<CDocument>(); },
      [&](unsigned id) -> CDocTemplate::FrameFactory {
        // Records the id and returns an empty factory, so the templates can be registered without
        // any window.
        framesAskedFor.push_back(id);
        return {};
      });
  struct Expected {
    unsigned id;
    const char* name;
    unsigned menu, accelerator, icon;
  } expected[] = {
      {402, "Main View", 402, 401, 402},      {403, "Login Status", 403, 401, 403},
      {404, "System Logging", 404, 401, 404}, {405, "Node Status", 405, 401, 405},
      {406, "LDAP Servers", 406, 401, 406},   {410, "Parapet Servers", 0, 401, 0},
      {407, "Web Browser", 407, 407, 407},    {408, "Mitel PBX", 408, 401, 408},
      {409, "Sonora", 409, 401, 409},
  };
  const std::vector<CDocTemplate*> templates = manager.GetTemplates();
  // Fatal on purpose: the loop below indexes the expected table with the template's position.
  ASSERT_EQ(templates.size(), std::size(expected));
  for (size_t i = 0; i < templates.size(); ++i) {
    const CDocTemplate& tpl = *templates[i];
    const Expected& e = expected[i];
    EXPECT_EQ(tpl.GetResourceId(), e.id);
    EXPECT_EQ(tpl.GetDocString(CDocTemplate::windowTitle), e.name);
    EXPECT_EQ(tpl.GetDocString(CDocTemplate::regFileTypeName),
              e.id == 402 ? "Tolvan Zudozerovozoz Configuration File" : e.name);
    EXPECT_EQ(tpl.GetMenuId(), e.menu);
    EXPECT_EQ(tpl.GetAcceleratorId(), e.accelerator);
    EXPECT_EQ(tpl.GetIconId(), e.icon);
    // Frames are asked for once per template, in the same order as the templates are added.
    EXPECT_EQ(framesAskedFor.at(i), e.id);
    // Only the main view has a file extension; the others must not claim files when one is opened.
    if (e.id != 402) EXPECT_EQ(tpl.GetDocString(CDocTemplate::filterExt), "");
  }
  EXPECT_EQ(templates[0]->GetDocString(CDocTemplate::filterName),
            "Zudozerovozoz Configuration Files (*.tna)");
  EXPECT_EQ(templates[0]->GetDocString(CDocTemplate::regFileTypeId), "TnAdmin.CfgDoc");

  // A ".tna" file goes to the main view's template, and a new file too.
  CDocument* doc = manager.OnFileNew();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetDocTemplate()->GetResourceId(), 402u);
}

}  // namespace
