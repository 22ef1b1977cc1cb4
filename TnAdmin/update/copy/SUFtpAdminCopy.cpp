/*
 * Passes each progress notification to the owner, if one is set.
 */
#include "SUFtpAdminCopy.h"

void SUFtpAdminCopy::ReportProgress(uintptr_t wParam, intptr_t lParam) {
  if (m_owner) m_owner->OnCopyProgress(wParam, lParam);
}
