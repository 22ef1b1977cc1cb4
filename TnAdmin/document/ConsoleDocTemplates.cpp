/*
 * Turns each row of the template table into a CDocTemplate and hands it over to the manager in
 * table order.
 */
#include "ConsoleDocTemplates.h"

#include "CDocManager.h"
#include "util/StringTable.h"

#include <memory>

void AddConsoleDocTemplates(
    CDocManager& manager, CDocTemplate::DocumentFactory createDocument,
    const std::function<CDocTemplate::FrameFactory(unsigned)>& frameFactory) {
  for (const ConsoleDocTemplateInfo& info : kConsoleDocTemplates) {
    auto tpl = std::make_unique<CDocTemplate>(info.resourceId, LoadResString(info.resourceId),
                                              createDocument, info.menuId, info.acceleratorId,
                                              info.iconId);
    // Calling an empty std::function throws, so without a frameFactory the template is added as
    // constructed.
    if (frameFactory) tpl->SetFrameFactory(frameFactory(info.resourceId));
    manager.AddDocTemplate(std::move(tpl));
  }
}
