/*
 * Wraps a dialog's combo box so that it offers recently used texts and keeps them in the user's
 * registry. Attach must come first: it picks the mode, swaps in the address edit if needed and
 * fills the list. GetText and SetText then go through the address edit when there is one, else
 * through the combo itself. AddToHistory changes the history, the registry section and the visible
 * list together, so that their orders match.
 */
#include "CXRIPCombo.h"

#include "CDialogBuilder.h"
#include "CTnAdminApp.h"
#include "CXRIPEdit.h"

#include "RegistryStore.h"

#include <QComboBox>

namespace {
constexpr const char* kListCount = "List Count";
// A damaged count reads no further than this.
constexpr uint32_t kMostEntries = 1000;
std::string AddressName(size_t index) { return "Address " + std::to_string(index); }
}  // namespace

// The fixed key applies when there is no application object, so sections can still be read and
// written.
std::string CXRIPCombo::ProfileKey() {
  if (CTnAdminApp* app = CTnAdminApp::Instance()) return app->GetProfileKey();
  return "Software\\Tolvan\\TnAdmin";
}

bool CXRIPCombo::Attach(QComboBox* combo, bool freeText, const std::string& section) {
  if (combo == nullptr) return false;
  m_combo = combo;
  m_freeText = freeText;
  m_section = section;
  combo->setEditable(true);
  // Entries come from the history only; Return never adds one.
  combo->setInsertPolicy(QComboBox::NoInsert);
  // The edit is created once and the combo takes ownership of it through setLineEdit.
  if (!freeText && m_ipEdit == nullptr) {
    m_ipEdit = new CXRIPEdit(combo);
    m_ipEdit->setObjectName(CDialogBuilder::ControlName(kEditId));
    m_ipEdit->setProperty("controlId", kEditId);
    combo->setLineEdit(m_ipEdit);
    // Qt's default completer would fill in list texts while an address is being typed.
    combo->setCompleter(nullptr);
    // Both signals are needed: activated also fires when the current entry is picked again,
    // currentIndexChanged also when code changes the index.
    connect(combo, qOverload<int>(&QComboBox::activated), this, &CXRIPCombo::OnEntryChosen);
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CXRIPCombo::OnEntryChosen);
  }
  m_history.clear();
  if (section.empty()) return true;
  CRegistryKey key;
  // A key that does not open is no failure, since AddToHistory creates the section on its first
  // write.
  if (!key.Open(RegHive::CurrentUser, ProfileKey() + "\\" + section)) return true;
  uint32_t count = 0;
  key.ReadDword(kListCount, count);
  for (uint32_t i = 0; i < count && i < kMostEntries; ++i) {
    std::string text;
    if (!key.ReadString(AddressName(i), text)) continue;
    if (!freeText && !CIPMaskCheck::IsValidAddress(text, false)) continue;
    combo->addItem(QString::fromStdString(freeText ? text : CIPMaskCheck::FormatAddress(text)));
    // The history keeps the stored text while the list may show its formatted form. Both grow in
    // step, which AddToHistory relies on when it drops entries from the front.
    m_history.push_back(text);
  }
  // The list offers the history; the edit starts empty.
  combo->setCurrentIndex(-1);
  if (m_ipEdit)
    m_ipEdit->clear();
  else
    combo->setEditText(QString());
  return true;
}

// The combo box belongs to the parent widget; this object only points to it and must not use it
// after the parent is gone.
bool CXRIPCombo::Create(QWidget* parent, int id, const QRect& rect) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(CDialogBuilder::ControlName(id));
  combo->setProperty("controlId", id);
  if (rect.isValid()) combo->setGeometry(rect);
  return Attach(combo, false);
}

// Index -1 means no entry, as after setCurrentIndex(-1) in Attach, and leaves the edit alone.
void CXRIPCombo::OnEntryChosen(int index) {
  if (m_ipEdit == nullptr || index < 0) return;
  m_ipEdit->SetAddress(m_combo->itemText(index).toStdString());
}

bool CXRIPCombo::GetText(std::string& text) const {
  if (m_combo == nullptr) return false;
  if (m_ipEdit) return m_ipEdit->GetAddress(text);
  text = m_combo->currentText().toStdString();
  return !text.empty();
}

bool CXRIPCombo::SetText(const std::string& text) {
  if (m_combo == nullptr) return false;
  if (m_ipEdit) return m_ipEdit->SetAddress(text);
  if (text.empty()) return false;
  m_combo->setEditText(QString::fromStdString(text));
  return true;
}

void CXRIPCombo::AddToHistory(const std::string& given) {
  std::string text = given;
  if (text.empty() && !GetText(text)) return;
  // Normalising comes before the duplicate check, so one address typed in two ways is kept once.
  if (m_ipEdit) {
    text = CIPMaskCheck::NormaliseAddress(text, false);
    if (!CIPMaskCheck::IsValidAddress(text, false)) return;
  }
  // A text already present keeps its place; using it again does not make it the newest.
  for (const std::string& entry : m_history)
    if (entry == text) return;
  // The list follows the history; what the user typed stays.
  const QString typed = !m_combo   ? QString()
                        : m_ipEdit ? m_ipEdit->displayText()
                                   : m_combo->currentText();
  // A maximum of 0 means no limit. With 5 entries and a maximum of 3, drop is 5 - 3 + 1 = 3, which
  // leaves 2 and the new one.
  if (m_maxHistory > 0 && int(m_history.size()) >= m_maxHistory) {
    // Oldest first: the oldest go, so that the new entry makes the maximum.
    const int drop = int(m_history.size()) - m_maxHistory + 1;
    m_history.erase(m_history.begin(), m_history.begin() + drop);
    if (m_combo)
      for (int i = 0; i < drop && m_combo->count() > 0; ++i) m_combo->removeItem(0);
  }
  m_history.push_back(text);
  CRegistryKey key;
  if (!m_section.empty() && key.Create(RegHive::CurrentUser, ProfileKey() + "\\" + m_section)) {
    // The whole list is written again (entries skipped on reading leave no gap), and the
    // count is the number of entries stored, so every "Address %d" below it exists.
    uint32_t stale = 0;
    // The old count has to be read before it is overwritten. If it was 8 and 5 entries remain,
    // "Address 5" to "Address 7" are deleted below.
    key.ReadDword(kListCount, stale);
    for (size_t i = 0; i < m_history.size(); ++i) key.WriteString(AddressName(i), m_history[i]);
    key.WriteDword(kListCount, uint32_t(m_history.size()));
    for (size_t i = m_history.size(); i < stale && i < kMostEntries; ++i)
      key.DeleteValue(AddressName(i));
  }
  // Changing the items can alter the edit's text, so the text saved above is put back last.
  if (m_combo) {
    m_combo->addItem(QString::fromStdString(m_ipEdit ? CIPMaskCheck::FormatAddress(text) : text));
    if (m_ipEdit)
      m_ipEdit->setText(typed);
    else
      m_combo->setEditText(typed);
  }
}
