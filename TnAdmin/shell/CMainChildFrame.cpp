#include "CMainChildFrame.h"

#include "ResourceStrings.h"

CMainChildFrame::CMainChildFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent)
    : CConsoleChildFrame(tpl, doc, IDR_FRAME_MAIN_VIEW, parent) {
  // Whoever sets the title (the framework from the document), the suffix follows.
  connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
    const QString suffix = ResString(kSuffixId);
    if (!title.endsWith(suffix)) setWindowTitle(title + suffix);
  });
}
