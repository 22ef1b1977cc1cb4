#pragma once

// The tool's user-visible texts, by id.
enum TnmonTextId {
  IDS_SHEET_CAPTION,
  IDS_PAGE_TITLE,
  IDS_PAGE_DESCRIPTION,
  IDS_SEND_ERROR,
  IDS_STATUS_FAILED,
  IDS_APP_TITLE,
  IDS_CONNECT_FAILED,
  IDS_USAGE,
};

const char* TnmonText(TnmonTextId id);

// The names of debug levels 0 to 8, in level order.
const char* TnmonLevelName(int level);
constexpr int kTnmonLevelCount = 9;
