#pragma once
// A file that a saver writes under a temporary name beside its target and that replaces the
// target only once it is complete: a failed save leaves an existing file untouched and no
// partial file behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tqiohd {

class CReplacingFile {
 public:
  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile() { abandon(); }

  // Creates "<target>.XXXXXX" in the target's folder (mode 0644, a file readers may open) and
  // opens it for binary writing, the stream unbuffered (the codecs write whole blocks). Null
  // when the folder does not exist or cannot be written, or when the target is a folder.
  FILE* open(const char* pStrTarget) {
    abandon();
    m_target = nullptr != pStrTarget ? pStrTarget : "";
    for (char& ch : m_target)
      if ('\\' == ch) ch = '/';
    if (m_target.empty()) return nullptr;
    struct stat st {};
    if (0 == stat(m_target.c_str(), &st) && S_ISDIR(st.st_mode)) return nullptr;
    std::string name = m_target + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    (void)fchmod(fd, 0644);
    m_pFile = fdopen(fd, "wb");
    if (nullptr == m_pFile) {
      close(fd);
      unlink(name.c_str());
      return nullptr;
    }
    m_temporary = name;
    (void)std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    return m_pFile;
  }

  FILE* file() const { return m_pFile; }

  // Closes the file and moves it over the target; false (and nothing left behind) when the
  // close or the rename fails.
  bool commit() {
    if (nullptr == m_pFile) return false;
    const bool closed = 0 == std::fclose(m_pFile);
    m_pFile = nullptr;
    if (!closed || 0 != std::rename(m_temporary.c_str(), m_target.c_str())) {
      unlink(m_temporary.c_str());
      m_temporary.clear();
      return false;
    }
    m_temporary.clear();
    return true;
  }

  // Closes and removes the temporary file (nothing when none is open).
  void abandon() {
    if (nullptr != m_pFile) {
      (void)std::fclose(m_pFile);
      m_pFile = nullptr;
    }
    if (!m_temporary.empty()) {
      unlink(m_temporary.c_str());
      m_temporary.clear();
    }
  }

 private:
  std::string m_target;
  std::string m_temporary;
  FILE* m_pFile = nullptr;
};

}  // namespace tqiohd
