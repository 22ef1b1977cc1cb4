#pragma once

// The demo database: every server table, the System row, administrators of levels 1 to 3,
// a template for every node kind with its dependent rows, zones, a gatekeeper, gateways and
// services, MCUs and bridges, endpoints of every family, groups, bandwidth groups, pending
// logins, distribution tabs and registrations. Generated deterministically from the options.

#include "data/CDatabaseMsg.h"
#include "ZlmServerOptions.h"

class CDemoDatabase {
 public:
  // Fills `out` (emptied first) with one table per catalogue table and the relations.
  static void Build(const ZlmServerOptions& options, CDatabaseMsg& out);
  // Writes varied words into every empty text field that is no key field, to a typical
  // length of about half the field, table by table in id order: what `filledText` adds.
  static void FillText(CDatabaseMsg& tables);
  // Fills the same fields to their full length with random printable characters, the same
  // on every run: what `randomText` adds.
  static void FillRandomText(CDatabaseMsg& tables);

  // The Number of the i-th endpoint (from 0).
  static int EndpointNumber(int i);
};
