#include "CXRIPCombo.h"

#include "CTnAdminApp.h"

#include "RegistryStore.h"

#include <QComboBox>

namespace {
constexpr const char* kListCount = "List Count";
std::string AddressName(size_t index) { return "Address " + std::to_string(index); }
}  // namespace

std::string CXRIPCombo::ProfileKey() {
  if (CTnAdminApp* app = CTnAdminApp::Instance()) return app->GetProfileKey();
  return "Software\\Tolvan\\TnAdmin";
}

bool CXRIPCombo::Attach(QComboBox* combo, bool freeText, const std::string& section) {
  if (combo == nullptr || !freeText) return false;
  m_combo = combo;
  m_freeText = freeText;
  m_section = section;
  combo->setEditable(true);
  m_history.clear();
  if (section.empty()) return true;
  CRegistryKey key;
  if (!key.Open(RegHive::CurrentUser, ProfileKey() + "\\" + section)) return true;
  uint32_t count = 0;
  key.ReadDword(kListCount, count);
  for (uint32_t i = 0; i < count && i < 1000; ++i) {
    std::string text;
    if (!key.ReadString(AddressName(i), text)) continue;
    combo->addItem(QString::fromStdString(text));
    m_history.push_back(text);
  }
  // The list offers the history; the edit starts empty.
  combo->setCurrentIndex(-1);
  combo->setEditText(QString());
  return true;
}

bool CXRIPCombo::GetText(std::string& text) const {
  if (m_combo == nullptr) return false;
  text = m_combo->currentText().toStdString();
  return !text.empty();
}

bool CXRIPCombo::SetText(const std::string& text) {
  if (m_combo == nullptr || text.empty()) return false;
  m_combo->setEditText(QString::fromStdString(text));
  return true;
}

void CXRIPCombo::AddToHistory(const std::string& given) {
  std::string text = given;
  if (text.empty() && !GetText(text)) return;
  for (const std::string& entry : m_history)
    if (entry == text) return;
  CRegistryKey key;
  const bool stored =
      !m_section.empty() && key.Create(RegHive::CurrentUser, ProfileKey() + "\\" + m_section);
  if (m_maxHistory > 0 && int(m_history.size()) >= m_maxHistory) {
    // Oldest first: everything moves down one place and the oldest goes.
    m_history.erase(m_history.begin(),
                    m_history.begin() + (int(m_history.size()) - m_maxHistory + 1));
    if (stored)
      for (size_t i = 0; i < m_history.size(); ++i) key.WriteString(AddressName(i), m_history[i]);
    if (m_combo && m_combo->count() > 0) m_combo->removeItem(0);
  }
  m_history.push_back(text);
  if (stored) {
    key.WriteDword(kListCount, uint32_t(m_history.size()));
    key.WriteString(AddressName(m_history.size() - 1), text);
  }
  if (m_combo) {
    const QString current = m_combo->currentText();
    m_combo->addItem(QString::fromStdString(text));
    m_combo->setEditText(current);
  }
}
