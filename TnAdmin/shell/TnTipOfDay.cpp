/*
 * Shows tips one at a time in a modal dialog. LoadTips reads them from a text file and the
 * constructor builds the controls and shows the starting tip. NextTip moves m_index round the list
 * and ShowTip displays the result. The dialog does not save the check box or the index; the caller
 * reads the box through GetShowAtStartUp while the dialog object still exists.
 */
#include "TnTipOfDay.h"

#include "CDialogBuilder.h"
#include "ModalDialogTracker.h"
#include "util/StringTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <fstream>

namespace {

// Texts of the dialog.
constexpr unsigned IDS_TIP_CAPTION = 62720;
constexpr unsigned IDS_TIP_HEADING = 62721;
constexpr unsigned IDS_TIP_SHOW = 62722;
constexpr unsigned IDS_TIP_NEXT = 62723;
constexpr unsigned IDS_TIP_CLOSE = 62724;
constexpr unsigned IDS_TIP_HELP = 62725;

// In C++ the remainder of a negative number is negative, hence the second step: index -1 with 5
// tips gives -1, then 4. No tips gives 0, which avoids dividing by zero.
int Wrap(int index, size_t count) {
  const int n = static_cast<int>(count);
  if (n == 0) return 0;
  return ((index % n) + n) % n;
}

}  // namespace

// False means that the file could not be opened. A file with only blank lines and # lines gives
// true and an empty list.
bool TnTipOfDay::LoadTips(const std::string& path, std::vector<std::string>& tips) {
  tips.clear();
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Only a # in the first column marks a comment; after a leading space the line counts as a
    // tip.
    if (line.empty() || line.front() == '#') continue;
    tips.push_back(line);
  }
  return true;
}

// The index is wrapped with the size of m_tips, since the parameter has been moved from by then.
// This needs m_tips to be declared before m_index in the class.
TnTipOfDay::TnTipOfDay(std::vector<std::string> tips, int index, bool showAtStartUp,
                       const QFont& tipFont, QWidget* parent)
    : QDialog(parent), m_tips(std::move(tips)), m_index(Wrap(index, m_tips.size())) {
  setObjectName(QStringLiteral("TnTipOfDay"));
  setWindowTitle(QString::fromStdString(LoadResString(IDS_TIP_CAPTION)));
  // The captions are read here, after the console's strings were registered.
  const std::string heading = LoadResString(IDS_TIP_HEADING);
  const std::string show = LoadResString(IDS_TIP_SHOW);
  const std::string next = LoadResString(IDS_TIP_NEXT);
  const std::string close = LoadResString(IDS_TIP_CLOSE);
  const std::string help = LoadResString(IDS_TIP_HELP);
  // The items hold bare pointers into the strings above, so those strings must live until Build
  // has finished.
  const DlgItem items[] = {
      {IDC_STATIC, DlgKind::Static, heading.c_str(), 8, 8, 220, 12},
      {IDC_TIP_TEXT, DlgKind::Static, "", 8, 24, 220, 64, DS_MULTILINE | DS_BORDER},
      {IDC_TIP_SHOW_AT_STARTUP, DlgKind::CheckBox, show.c_str(), 8, 96, 120, 12},
      {IDC_TIP_NEXT, DlgKind::Button, next.c_str(), 132, 94, 46, 14},
      {IDC_TIP_CLOSE, DlgKind::DefButton, close.c_str(), 182, 94, 46, 14},
      {IDC_TIP_HELP, DlgKind::Button, help.c_str(), 182, 112, 46, 14, DS_HIDDEN},
  };
  const DialogTemplate tpl{0, "", "Arial", 8, 236, 116, items, std::size(items)};
  CDialogBuilder::Build(this, tpl);
  setFixedSize(CDialogBuilder::DialogSize(tpl));
  m_text = FindControl<QLabel>(this, IDC_TIP_TEXT);
  // Plain text keeps Qt from reading a tip with angle brackets as rich text.
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_text->setMargin(6);
  m_text->setFont(tipFont);
  m_show = FindControl<QCheckBox>(this, IDC_TIP_SHOW_AT_STARTUP);
  m_show->setChecked(showAtStartUp);
  // The dialog has no help page of its own.
  FindControl<QPushButton>(this, IDC_TIP_HELP)->hide();
  connect(FindControl<QPushButton>(this, IDC_TIP_NEXT), &QPushButton::clicked, this,
          &TnTipOfDay::NextTip);
  connect(FindControl<QPushButton>(this, IDC_TIP_CLOSE), &QPushButton::clicked, this,
          &QDialog::accept);
  ShowTip();
}

int TnTipOfDay::Run() { return CModalDialogTracker::RunModal(*this); }

bool TnTipOfDay::GetShowAtStartUp() const { return m_show->isChecked(); }

// After the last tip comes the first: with 5 tips, 4 + 1 wraps to 0.
void TnTipOfDay::NextTip() {
  m_index = Wrap(m_index + 1, m_tips.size());
  ShowTip();
}

// Wrap keeps the index in range for a non-empty list; without tips there is no element 0, so the
// text is cleared instead.
void TnTipOfDay::ShowTip() {
  m_text->setText(m_tips.empty() ? QString()
                                 : QString::fromStdString(m_tips[static_cast<size_t>(m_index)]));
}
