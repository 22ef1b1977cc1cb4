#pragma once

// Receiver of the socket manager's asynchronous notifications, by event.

class CXRSocket;

class CXRSockCallBack {
 public:
  virtual ~CXRSockCallBack() = default;
  virtual void OnRead(int handle, int error, CXRSocket* socket) = 0;
  virtual void OnWrite(int handle, int error, CXRSocket* socket) = 0;
  virtual void OnAccept(int handle, int error, CXRSocket* socket) = 0;
  virtual void OnConnect(int handle, int error, CXRSocket* socket) = 0;
  virtual void OnClose(int handle, int error, CXRSocket* socket) = 0;
  // Around the re-reading of the local addresses after an address change.
  virtual void OnAddressListChangeBefore(int handle, int error) = 0;
  virtual void OnAddressListChangeAfter(int handle, int error) = 0;
  // A notification that named no socket (handle -1).
  virtual void OnInvalidSocket(int handle, int error) = 0;
};
