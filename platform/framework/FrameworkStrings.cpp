#include "FrameworkStrings.h"

unsigned StandardCommandPrompt(unsigned commandId) {
  // Prompts follow the command blocks in order: file, edit and window, application and help,
  // bars.
  if (commandId >= ID_FILE_NEW && commandId <= ID_FILE_MRU_FILE4)
    return IDS_PROMPT_BASE + (commandId - ID_FILE_NEW);
  if (commandId >= ID_EDIT_CLEAR && commandId <= ID_WINDOW_TILE_VERT)
    return IDS_PROMPT_BASE + 20 + (commandId - ID_EDIT_CLEAR);
  if (commandId >= ID_APP_ABOUT && commandId <= ID_DEFAULT_HELP)
    return IDS_PROMPT_BASE + 41 + (commandId - ID_APP_ABOUT);
  if (commandId == ID_VIEW_TOOLBAR || commandId == ID_VIEW_STATUS_BAR)
    return IDS_PROMPT_BASE + 49 + (commandId - ID_VIEW_TOOLBAR);
  return 0;
}
