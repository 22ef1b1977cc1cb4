/*
 * Shows a single centred text in place of a sheet's pages: SetDescription keeps it in m_text, and
 * the data exchange carries it to the label.
 */
#include "CNoPagesDescPage.h"

#include "CDataExchange.h"

#include <QLabel>

namespace {
const DlgItem kItems[] = {
    {CNoPagesDescPage::kTextId, DlgKind::Static, "", 7, 60, 238, 40, DS_MULTILINE},
};
const DialogTemplate kTemplate = {
    CNoPagesDescPage::kDialogId,     "No Properties", "MS Sans Serif", 8, 252, 218, kItems,
    sizeof kItems / sizeof kItems[0]};
}  // namespace

CNoPagesDescPage::CNoPagesDescPage() : CItemPropertyPage(kTemplate) {}

const DialogTemplate& CNoPagesDescPage::Template() { return kTemplate; }

void CNoPagesDescPage::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, kTextId, m_text); }

void CNoPagesDescPage::OnInitDialog() {
  if (auto* text = Control<QLabel>(kTextId)) text->setAlignment(Qt::AlignCenter);
  CItemPropertyPage::OnInitDialog();
  m_helpId = kHelpId;
  setProperty("helpId", kHelpId);
}

void CNoPagesDescPage::SetDescription(const std::string& text) {
  m_text = text;
  // Without controls there is nothing to fill, so the text waits in m_text for a later exchange.
  if (IsCreated()) UpdateData(false);
}
