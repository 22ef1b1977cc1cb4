#pragma once

// A control rule: how a control looks when its page may or may not be edited. A rule decides
// from the kind of the control and the state of the page; the page applies the outcome to its
// widget. Rule objects belong to the page that registers them.

#include <optional>

class CKernelData;
class IControlRulePage;

// The kinds of controls the rules tell apart.
enum class ControlKind {
  Static,     // text that does not react to the mouse
  Link,       // text that reacts to clicks
  Edit,       // a field the user types into (edits, filter and IP edits, spins)
  CheckList,  // a list of check boxes with a read-only flag
  Other,      // buttons, boxes, lists, grids, group boxes
};

// What a rule asks of a control; an unset member leaves that property as it is.
struct ControlLook {
  std::optional<bool> enabled;
  std::optional<bool> readOnly;
  std::optional<bool> tabStop;  // reached with the Tab key

  bool operator==(const ControlLook&) const = default;
};

class CControlApplicability {
 public:
  virtual ~CControlApplicability() = default;

  // The look of a control of that kind when the page asks for it to be usable (enable) or
  // not.
  virtual ControlLook Apply(IControlRulePage& page, ControlKind kind, bool enable) = 0;
  // A document hint about that server (or null) reached the page; true when the rule
  // refreshed the page or will refresh it once the change is merged.
  virtual bool OnNotify(IControlRulePage& page, int hint, CKernelData* server) = 0;
};
