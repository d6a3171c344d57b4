// The two COM helpers the WebView2 host needs without WRL: an owning
// interface pointer, and a completion or event handler made from a lambda.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace calventa::win {

template <class T>
class Com {
 public:
  Com() = default;
  ~Com() { reset(); }
  Com(const Com& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  Com& operator=(Com o) {
    std::swap(p_, o.p_);
    return *this;
  }
  // Takes a pointer it holds a reference of its own to.
  static Com adopt(T* p) {
    Com c;
    c.p_ = p;
    return c;
  }
  static Com share(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  template <class U>
  Com<U> as(const IID& iid) const {
    Com<U> out;
    if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* p_ = nullptr;
};

// A handler interface (IUnknown and one Invoke) whose Invoke runs fn.
template <class Interface, const IID* Iid, class... Args>
class Callback final : public Interface {
 public:
  static Com<Interface> make(std::function<HRESULT(Args...)> fn) {
    return Com<Interface>::adopt(new Callback(std::move(fn)));
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, *Iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_ ? fn_(args...) : S_OK; }

 private:
  explicit Callback(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> refs_{1};
};

// A string the web view allocated, freed with it.
class TaskString {
 public:
  ~TaskString() { CoTaskMemFree(p_); }
  LPWSTR* put() { return &p_; }
  const wchar_t* get() const { return p_ ? p_ : L""; }

 private:
  LPWSTR p_ = nullptr;
};

}  // namespace calventa::win
