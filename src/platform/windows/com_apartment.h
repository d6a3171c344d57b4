// A COM apartment for the length of one call on the calling thread.
#pragma once

#include <objbase.h>

#include "common/strings.h"
#include "platform/windows/wide.h"

namespace calventa::win {

class ComApartment {
 public:
  // A single-threaded apartment, or the thread's multithreaded one when it
  // already has that (RPC_E_CHANGED_MODE): then nothing is undone here.
  ComApartment() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    uninit_ = hr == S_OK || hr == S_FALSE;
    ok_ = uninit_ || hr == RPC_E_CHANGED_MODE;
    hr_ = hr;
  }
  ~ComApartment() {
    if (uninit_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  Status status() const {
    if (ok_) return Status::Ok();
    return errorf("initialise COM apartment: %s", errorText(static_cast<DWORD>(hr_)).c_str());
  }

 private:
  bool uninit_ = false;
  bool ok_ = false;
  HRESULT hr_ = S_OK;
};

// An interface pointer released with its owner.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    reset();
    return &p_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace calventa::win
