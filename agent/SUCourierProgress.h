#pragma once

// What the agent shows while it copies: the progress dialog when there is a display,
// nothing otherwise. The flow calls it on its own thread only.
class ISUCourierProgress {
 public:
  virtual ~ISUCourierProgress() = default;

  virtual void Show() {}
  virtual void SetPosition(int percentage) { (void)percentage; }
  virtual void Hide() {}
  // The user asked to stop the copy (the dialog's cancel command).
  virtual bool CancelRequested() { return false; }
  // Lets the window system handle its input between the flow's waits.
  virtual void Pump() {}
};
