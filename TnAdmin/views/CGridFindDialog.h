#pragma once

// The Find and Replace box of the record grids: modeless, one per view. It only says what the
// user asked (find next, replace, replace all); the view searches its cells and stores the
// replacements as value edits.

#include <QDialog>
#include <QString>

struct GridFindRequest {
  QString what;
  QString with;  // Replace only
  bool matchCase = false;
  bool wholeWord = false;
  bool down = true;
};

class CGridFindDialog : public QDialog {
  Q_OBJECT

 public:
  // Control ids (those of the desktop's find and replace boxes).
  enum : int {
    IDC_FIND_NEXT = 1,
    IDC_CANCEL = 2,
    IDC_REPLACE = 1024,
    IDC_REPLACE_ALL = 1025,
    IDC_WHOLE_WORD = 1040,
    IDC_MATCH_CASE = 1041,
    IDC_UP = 1056,
    IDC_DOWN = 1057,
    IDC_FIND_WHAT = 1152,
    IDC_REPLACE_WITH = 1153,
  };
  enum class Mode { kFind, kReplace };

  CGridFindDialog(Mode mode, const GridFindRequest& last, QWidget* parent = nullptr);
  Mode GetMode() const { return m_mode; }
  GridFindRequest Request() const;

 signals:
  void FindNext(const GridFindRequest& request);
  void Replace(const GridFindRequest& request);
  void ReplaceAll(const GridFindRequest& request);

 private:
  void UpdateButtons();
  Mode m_mode;
};
