#pragma once

// Copy between a local file and an FTP server in active mode (download for the agent,
// upload for the console's wizard). One libcurl handle per object, kept from the logon
// until the object is deleted, so the logon's connection serves the transfer.
// The password serves the logon only: it is never part of a URL, a trace or an error text.

#include "SUCopy.h"

#include <chrono>
#include <string>

class SUFtpCopy : public SUCopy {
 public:
  SUFtpCopy(bool download, const std::string& server, const std::string& user,
            const std::string& password);
  ~SUFtpCopy() override;

  bool Copy() override;

  // Settings of ours. The port defaults to 21. The connect time-out bounds connecting and
  // the server's connect-back for a transfer; the stall time-out fails a step that sees no
  // byte and no reply for that long.
  void SetPort(unsigned short port) { m_port = port; }
  void SetConnectTimeout(std::chrono::seconds timeout) { m_connectTimeout = timeout; }
  void SetStallTimeout(std::chrono::seconds timeout) { m_stallTimeout = timeout; }
  // The local address to bind and to name in PORT/EPRT; empty: the control connection's.
  void SetLocalAddress(const std::string& address) { m_localAddress = address; }

  bool IsDownload() const { return m_download; }

  // True when a remote name may be used: no "." or ".." element and a last element.
  static bool IsAcceptableRemoteName(const std::string& path);

 protected:
  bool Connect();
  bool GetRemoteSize(const std::string& path, uint64_t& size);
  bool Download(const std::string& remote, const std::string& local);
  bool Upload(const std::string& local, const std::string& remote);

 private:
  struct Transfer;
  static size_t WriteBlocks(char* data, size_t size, size_t count, void* context);
  static size_t ReadBlocks(char* data, size_t size, size_t count, void* context);
  static int TransferInfo(void* context, long long, long long, long long, long long);

  // Points the handle at a remote path (empty: the login folder) with the settings of ours.
  bool SetRemote(const std::string& path);
  std::string TransportMessage(int code) const;
  // Notifies a logical block whose end is at total; false when the copy is cancelled.
  bool BlockDone(uint64_t total, uint64_t size);

  void* m_connection = nullptr;  // the libcurl easy handle
  std::string m_server;
  std::string m_user;
  std::string m_password;
  bool m_download;
  unsigned short m_port = 21;
  std::chrono::seconds m_connectTimeout{30};
  std::chrono::seconds m_stallTimeout{60};
  std::string m_localAddress;
};
