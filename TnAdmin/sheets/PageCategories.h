#pragma once

// Page categories: the groups a categorised sheet shows in its category bar and the
// "Property" sub-menus list. 21 is no category.

enum PageCategory : int {
  PAGECAT_GENERAL = 0,
  PAGECAT_DISPLAY = 1,
  PAGECAT_CONVERSATION = 2,
  PAGECAT_ADDRESSBOOK = 3,
  PAGECAT_CALLS = 4,
  PAGECAT_USERDATA = 5,
  PAGECAT_NETWORK = 6,
  PAGECAT_TELEPHONY = 7,
  PAGECAT_HARDWARE = 8,
  PAGECAT_ADVANCED = 9,
  PAGECAT_SOFTWAREUPDATE = 10,
  PAGECAT_DEVICENETWORK = 11,
  PAGECAT_VIDEO = 12,
  PAGECAT_CAMERA = 13,
  PAGECAT_AUDIO = 14,
  PAGECAT_OPTIONS = 15,
  PAGECAT_SECURITY = 16,
  PAGECAT_H323SIP = 17,
  PAGECAT_REPORTING = 18,
  PAGECAT_CALLCONTROL = 19,
  PAGECAT_ISDNROUTING = 20,
  PAGECAT_NONE = 21,
};

// String id of the category's caption; 0 for any number outside 0-20.
unsigned GetPageCategoryStringId(int category);
