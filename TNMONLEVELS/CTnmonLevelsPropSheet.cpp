/*
 * Builds the one-page sheet and carries its position and active page between runs through three
 * registry values. OnInitDialog reads them back and OnDestroyWindow writes them; neither touches
 * the values when the key does not open.
 */
#include "CTnmonLevelsPropSheet.h"

#include "CDbgCtrl_Detailed.h"
#include "RegistryStore.h"
#include "TnmonLevelsStrings.h"

CTnmonLevelsPropSheet::CTnmonLevelsPropSheet(CMonDbgCtrl* model, IToolMessages* messages,
                                             QWidget* parent)
    : CQtPropertySheet(QString::fromUtf8(TnmonText(IDS_SHEET_CAPTION)), parent),
      m_page(new CDbgCtrl_Detailed(model, messages)) {
  setObjectName(QStringLiteral("CTnmonLevelsPropSheet"));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
  SetApplyButtonVisible(false);
  AddPage(m_page);
  SetActivePage(0);
}

void CTnmonLevelsPropSheet::OnInitDialog() {
  uint32_t x = 0, y = 0, page = 0;
  CRegistryKey key;
  if (key.Open(RegHive::LocalMachine, kPositionKey)) {
    key.ReadDword("pos_x", x);
    key.ReadDword("pos_y", y);
    key.ReadDword("PageID", page);
  }
  // The casts restore negative coordinates: -8 is stored as 0xFFFFFFF8 and comes back as -8.
  // Without the key the sheet goes to 0, 0 and page 0.
  move(static_cast<int32_t>(x), static_cast<int32_t>(y));
  SetActivePage(static_cast<int>(page));
}

void CTnmonLevelsPropSheet::OnDestroyWindow() {
  // The key is never created here: the position is remembered only where it was asked for.
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, kPositionKey)) return;
  const QPoint topLeft = frameGeometry().topLeft();
  key.WriteDword("pos_x", static_cast<uint32_t>(topLeft.x()));
  key.WriteDword("pos_y", static_cast<uint32_t>(topLeft.y()));
  key.WriteDword("PageID", static_cast<uint32_t>(GetActiveIndex()));
}
