#pragma once

// The error object of the networking layer. It is raised and caught inside one operation;
// callers only ever see the operation's failure value.

class pldxException {
 public:
  pldxException(const char* sourceFile, int line, int errorCode, const char* message);
  pldxException(const pldxException& other);
  pldxException& operator=(const pldxException& other);
  virtual ~pldxException() = default;

  // Called by every catch site before it returns its failure value.
  virtual void Handle() {}

  int ErrorCode() const { return m_errorCode; }
  int Line() const { return m_line; }
  const char* Message() const { return m_message; }
  const char* SourceFile() const { return m_sourceFile; }

 private:
  int m_errorCode = 0;
  int m_line = 0;
  char m_message[4000];
  char m_sourceFile[520];
};

#define PLDX_THROW(code, message) throw pldxException(__FILE__, __LINE__, (code), (message))
