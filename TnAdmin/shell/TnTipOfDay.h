#pragma once

// The tip of the day: one tip at a time from the program folder's tip file, a "next tip"
// button and the "show at start-up" check box. The file holds one tip per line (UTF-8);
// empty lines and lines starting with '#' are skipped. The Help button is never shown.

#include <QDialog>
#include <QFont>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;

class TnTipOfDay : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kFileName = "TnTOD.tip";
  // Control ids.
  static constexpr int IDC_TIP_TEXT = 43056;
  static constexpr int IDC_TIP_SHOW_AT_STARTUP = 43057;
  static constexpr int IDC_TIP_NEXT = 43058;
  static constexpr int IDC_TIP_HELP = 43059;
  static constexpr int IDC_TIP_CLOSE = 1;

  // False when the file cannot be read.
  static bool LoadTips(const std::string& path, std::vector<std::string>& tips);

  // Shows tip index (counted modulo the number of tips).
  TnTipOfDay(std::vector<std::string> tips, int index, bool showAtStartUp, const QFont& tipFont,
             QWidget* parent = nullptr);

  int Run();
  int GetCurrentIndex() const { return m_index; }
  bool GetShowAtStartUp() const;
  void NextTip();

 private:
  void ShowTip();

  std::vector<std::string> m_tips;
  int m_index = 0;
  QLabel* m_text = nullptr;
  QCheckBox* m_show = nullptr;
};
