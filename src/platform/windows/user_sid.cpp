/*
 * Reads user SIDs from process tokens, to give this process's own as text and to compare it with
 * another process's. Both public functions go through tokenUser, and each keeps what it first
 * learned about the current process in a static, so a failed first read stays failed for the life
 * of the process.
 */
#include "platform/windows/user_sid.h"

#include <sddl.h>

#include "platform/windows/wide.h"

namespace calventa::win {

namespace {

// The TokenUser record of a process's token, in a buffer of its size.
std::vector<BYTE> tokenUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  Handle owned(token);
  DWORD size = 0;
  // Called without a buffer, it fails but reports the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buf(size);
  if (!GetTokenInformation(token, TokenUser, buf.data(), size, &size)) return {};
  return buf;
}

// The SID lies inside user's buffer and is valid only as long as that is.
PSID sidOf(std::vector<BYTE>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

}  // namespace

const std::wstring& currentUserSidString() {
  static const std::wstring sid = [] {
    std::vector<BYTE> user = tokenUser(GetCurrentProcess());
    if (user.empty()) return std::wstring();
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sidOf(user), &text)) return std::wstring();
    std::wstring out = text;
    LocalFree(text);
    return out;
  }();
  return sid;
}

bool processIsCurrentUser(DWORD pid) {
  static std::vector<BYTE> self = tokenUser(GetCurrentProcess());
  if (self.empty() || pid == 0) return false;
  if (pid == GetCurrentProcessId()) return true;
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return false;
  std::vector<BYTE> peer = tokenUser(process.get());
  return !peer.empty() && EqualSid(sidOf(peer), sidOf(self));
}

}  // namespace calventa::win
