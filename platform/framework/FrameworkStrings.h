#pragma once

// Ids of the framework's own texts (the console's string table, range 62208-62463) and of
// the standard commands. A standard command's status prompt lies at kPromptBase + offset.

enum FrameworkStringId : unsigned {
  IDS_FRAMEWORK_FIRST = 62208,
  IDS_UNTITLED = 62208,            // "Untitled"
  IDS_ASK_TO_SAVE = 62209,         // "Save changes to %1?"
  IDS_FAILED_TO_OPEN_DOC = 62210,  // "Cannot open the document %1."
  IDS_FAILED_TO_SAVE_DOC = 62211,  // "Cannot save the document %1."
  IDS_INVALID_FORMAT = 62212,      // "%1 is not a file of this program, or it is damaged."
  IDS_FILE_NOT_FOUND = 62213,
  IDS_ALL_FILES_FILTER = 62214,
  IDS_PARSE_INT = 62224,        // "Please enter an integer."
  IDS_PARSE_INT_RANGE = 62225,  // "Please enter an integer between %1 and %2."
  IDS_PARSE_UINT_RANGE = 62226,
  IDS_PARSE_REAL = 62227,
  IDS_PARSE_REAL_RANGE = 62228,
  IDS_PARSE_STRING_SIZE = 62229,  // "Please enter no more than %1 characters."
  IDS_PARSE_REQUIRED = 62230,
  IDS_PROMPT_BASE = 62240,  // standard command prompts, see StandardCommandPrompt
  IDS_FRAMEWORK_LAST = 62463,
};

// The standard commands of the framework.
enum StandardCommand : unsigned {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_CLOSE = 57602,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_PAGE_SETUP = 57605,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_DIRECT = 57608,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_FILE_MRU_FILE1 = 57616,
  ID_FILE_MRU_FILE4 = 57619,
  ID_EDIT_CLEAR = 57632,
  ID_EDIT_CLEAR_ALL = 57633,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_FIND = 57636,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_REPEAT = 57640,
  ID_EDIT_REPLACE = 57641,
  ID_EDIT_SELECT_ALL = 57642,
  ID_EDIT_UNDO = 57643,
  ID_EDIT_REDO = 57644,
  ID_WINDOW_NEW = 57648,
  ID_WINDOW_ARRANGE = 57649,
  ID_WINDOW_CASCADE = 57650,
  ID_WINDOW_TILE_HORZ = 57651,
  ID_WINDOW_TILE_VERT = 57652,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_INDEX = 57666,
  ID_HELP_FINDER = 57667,
  ID_HELP_USING = 57668,
  ID_CONTEXT_HELP = 57669,
  ID_HELP = 57670,
  ID_DEFAULT_HELP = 57671,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
};

// The string id of a standard command's "prompt\ntooltip", or 0 when it has none.
unsigned StandardCommandPrompt(unsigned commandId);
