/*
 * Maps the parameter file on the first Block() call and hands back the same pointer until Remove()
 * or the destructor unmaps it.
 */
#include "CGuiTestMemory.h"

#include "GuiTestProtocol.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guitest {

CGuiTestMemory::~CGuiTestMemory() {
  if (m_view) munmap(m_view, kBlockSize);
}

uint8_t* CGuiTestMemory::Block() {
  if (m_view) return m_view;
  const int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                    (st.st_mode & 077) == 0;
  void* view = MAP_FAILED;
  // A shorter file, such as one just created, is grown first, because touching mapped pages past
  // its end would raise SIGBUS.
  if (ours && (st.st_size >= off_t(kBlockSize) || ftruncate(fd, off_t(kBlockSize)) == 0))
    view = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (view == MAP_FAILED) return nullptr;
  m_view = static_cast<uint8_t*>(view);
  return m_view;
}

void CGuiTestMemory::Remove() {
  if (m_view) munmap(m_view, kBlockSize);
  m_view = nullptr;
  unlink(m_path.c_str());
}

}  // namespace guitest
