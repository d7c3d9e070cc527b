#pragma once

// Small COM helpers for the WebView2 interfaces: an owning pointer, handler objects around std::function, and
// the runtime's strings. MinGW has no WRL, so these stand in for it.
#include <windows.h>
// The SDK's interfaces build on windows.h.
#include <WebView2.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/os/wide_windows.hpp"

namespace shell::webview2 {

// Holds one reference to a COM object.
template <class T>
class Com {
public:
    Com() = default;
    Com(std::nullptr_t) {}
    // Takes over a reference the caller holds.
    static Com adopt(T* raw) {
        Com held;
        held.raw_ = raw;
        return held;
    }
    explicit Com(T* raw) : raw_(raw) {
        if (raw_) raw_->AddRef();
    }
    Com(const Com& other) : Com(other.raw_) {}
    Com(Com&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    Com& operator=(Com other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~Com() { reset(); }

    void reset() {
        if (auto* raw = std::exchange(raw_, nullptr)) raw->Release();
    }
    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For an out parameter: lets go of the object held now.
    T** put() {
        reset();
        return &raw_;
    }
    // The same object as another interface, or nothing.
    template <class U>
    Com<U> as(const IID& iid) const {
        Com<U> other;
        if (raw_) raw_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    T* raw_ = nullptr;
};

// The reference counting and QueryInterface of a COM object that implements `Interface` (one interface beside
// IUnknown).
template <class Interface>
class ComObject : public Interface {
public:
    explicit ComObject(const IID& iid) : iid_(iid) {}
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    const IID& iid_;
    std::atomic<ULONG> references_{1};
};

template <class Interface, class Method = decltype(&Interface::Invoke)>
class Handler;

// A completion or event handler: Invoke calls the function with the runtime's arguments.
template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> : public ComObject<Interface> {
public:
    Handler(const IID& iid, std::function<HRESULT(Args...)> invoke)
        : ComObject<Interface>(iid), invoke_(std::move(invoke)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_ ? invoke_(args...) : S_OK; }

private:
    std::function<HRESULT(Args...)> invoke_;
};

template <class Interface, class F>
Com<Interface> handler(const IID& iid, F invoke) {
    return Com<Interface>::adopt(new Handler<Interface>(iid, std::move(invoke)));
}

// A string the runtime allocated with CoTaskMemAlloc, freed here.
class TaskString {
public:
    TaskString() = default;
    ~TaskString() { CoTaskMemFree(text_); }
    TaskString(const TaskString&) = delete;
    TaskString& operator=(const TaskString&) = delete;
    LPWSTR* put() {
        CoTaskMemFree(text_);
        text_ = nullptr;
        return &text_;
    }
    bool empty() const { return text_ == nullptr; }
    std::wstring_view view() const { return text_ ? std::wstring_view(text_) : std::wstring_view(); }
    std::wstring wide() const { return text_ ? std::wstring(text_) : std::wstring(); }
    std::string utf8() const { return text_ ? lib::text::from_wide(text_) : std::string(); }

private:
    LPWSTR text_ = nullptr;
};

// A copy of `text` the runtime frees with CoTaskMemFree.
inline HRESULT task_copy(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    *out = copy;
    return S_OK;
}

// "what failed: HRESULT 0x...".
std::string hresult_text(const char* what, HRESULT result);

}  // namespace shell::webview2
