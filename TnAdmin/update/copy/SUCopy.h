#pragma once

// One install file copied in 4096-byte blocks from a source path to a destination folder,
// with progress notifications:
//   (0..100, 0)  percentage copied (the share copy reaches up to 102)
//   (200, 0)     complete, or no copy was needed
//   (0, 1)       failed; GetErrorText() tells why
// A cancelled copy returns true with the cancel flag set and makes no 200 notification.
// Engines write no trace lines and show no message boxes.

#include "ICopyProgressSink.h"

#include "CAutoResetEvent.h"

#include <atomic>
#include <cstdint>
#include <string>

// Notification values.
constexpr uintptr_t kCopyDone = 200;
constexpr intptr_t kCopyFailed = 1;
// Logical block size: notifications are those of a copy in blocks of this size.
constexpr uint64_t kCopyBlockSize = 4096;

class SUCopy {
 public:
  SUCopy();
  virtual ~SUCopy();
  SUCopy(const SUCopy&) = delete;
  SUCopy& operator=(const SUCopy&) = delete;

  // Posts (message, wParam, lParam) to the progress window when both are set.
  virtual void ReportProgress(uintptr_t wParam, intptr_t lParam);
  // True when copied, not needed, or cancelled; false on failure (error text set, one
  // (0, 1) notification made).
  virtual bool Copy() = 0;

  void SetSource(const std::string& path) { m_source = path; }
  // The folder to copy into; empty means none was given. The copy appends the source's
  // file name as it is (the folder must end in a separator).
  void SetDestination(const std::string& folder) { m_destination = folder; }
  void SetProgressWindow(ICopyProgressSink* window, unsigned message) {
    m_progressWindow = window;
    m_progressMessage = message;
  }

  // Resets the completion event, copies, sets the event; returns what Copy returned.
  bool Run();

  const std::string& GetSource() const { return m_source; }
  // After a run: the full path of the destination file.
  const std::string& GetDestination() const { return m_destination; }
  const std::string& GetErrorText() const { return m_errorText; }
  bool IsCancelled() const { return m_cancel.load(); }
  // May be called from any thread; the copy stops after the current block.
  void SetCancel(bool cancel = true) { m_cancel.store(cancel); }
  CAutoResetEvent& CompletionEvent() { return m_completion; }

  // The private folder a copy without destination made for this run (mode 0700, below
  // $TMPDIR or /tmp); empty when none was made. The owner removes it with the file.
  const std::string& GetTemporaryFolder() const { return m_temporaryFolder; }

  // The last element of a path split on "/" and "\"; empty for "", "." and "..".
  static std::string DestinationName(const std::string& source);
  // done / (size / 100), or 100 when the size is under 100 bytes.
  static int Percentage(uint64_t done, uint64_t size);

 protected:
  // Turns the destination folder into the destination file's path. Without a folder:
  // with allowTemp a private temporary folder is made (1250 on failure), else 1251.
  bool PrepareDestination(bool allowTemp);

  // Opens the destination file for writing. In the private temporary folder the file must
  // not exist yet; elsewhere an existing regular file is truncated. Links are never
  // followed and only regular files are written. -1 with errno set on failure.
  int OpenDestinationFile(const std::string& path, unsigned mode);
  bool UsesTemporaryFolder() const { return !m_temporaryFolder.empty(); }

  // Error text from text id and a system error code (1259), or a message (1258), followed
  // by the (0, 1) notification.
  void Fail(unsigned textId, unsigned long errorCode);
  void Fail(unsigned textId, const std::string& message);

  // Reports the percentage of done when it differs from the last one reported.
  void ReportPercentage(uint64_t done, uint64_t size, bool capAt100);
  void ResetPercentage() { m_lastPercentage = 0; }

  std::string m_source;
  std::string m_destination;
  std::string m_errorText;
  std::atomic<bool> m_cancel{false};
  ICopyProgressSink* m_progressWindow = nullptr;
  unsigned m_progressMessage = 0;
  CAutoResetEvent m_completion;

 private:
  std::string m_temporaryFolder;
  int m_lastPercentage = 0;
};
