#pragma once

// The COM plumbing of the fake runtime: reference counting, interface answers, the runtime's strings, and
// the loud failure of what the backend is not expected to use.
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebView2.h"

namespace fake_webview2 {

// Writes "fake WebView2: unimplemented <method>" to stderr, records it, and returns E_NOTIMPL.
HRESULT unimplemented(const char* method);
// Records a QueryInterface for an interface the fake lacks.
void no_interface(REFIID iid);
// The braced text of a GUID, as the registry writes it.
std::string guid_text(REFGUID guid);

// The reference-counted object of one interface chain; it answers IUnknown and the listed interfaces (the chain's
// own, each derived from the one before). Counts are atomic: a deferral may be completed from any thread.
template <typename Interface, const IID&... iids>
class Com : public Interface {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || (IsEqualIID(iid, iids) || ...)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        no_interface(iid);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Com() = default;

private:
    std::atomic<ULONG> references_{1};
};

// A counted reference.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : object_(object) {  // NOLINT: a reference taken from a raw pointer, as COM's smart pointers do
        if (object_) object_->AddRef();
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_) object_->Release();
    }
    // Takes over the reference a new object starts with.
    static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Hands out a new reference through an out-parameter.
    template <typename Out>
    HRESULT copy_to(Out** out) const {
        if (out == nullptr) return E_POINTER;
        *out = object_;
        if (object_) object_->AddRef();
        return S_OK;
    }

private:
    T* object_ = nullptr;
};

// A string the caller frees with CoTaskMemFree, as the runtime hands them out.
HRESULT out_string(LPWSTR* out, std::wstring_view text);
// A plain value through an out-parameter.
template <typename Out, typename Value>
HRESULT out_value(Out* out, Value value) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<Out>(value);
    return S_OK;
}
inline HRESULT out_bool(BOOL* out, bool value) { return out_value(out, value ? TRUE : FALSE); }

// A runtime string taken from an interface's getter and freed.
std::wstring taken_string(LPWSTR text);
// Null stays empty.
inline std::wstring wide_or_empty(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

std::string utf8(std::wstring_view wide);
std::wstring wide(std::string_view utf8);

// A method called away from the thread that created the environment fails as the runtime's do.
bool on_ui_thread();
HRESULT wrong_thread(const char* method);

// The registered handlers of one event, in the order they were added.
template <typename Handler>
class Handlers {
public:
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr) return E_POINTER;
        token->value = ++last_;
        list_.emplace_back(token->value, Ref<Handler>(handler));
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token) {
        std::erase_if(list_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    // Each handler with the arguments; a handler added or removed by another one does not change this round.
    template <typename... Args>
    void raise(Args... args) const {
        const auto round = list_;
        for (const auto& entry : round) entry.second->Invoke(args...);
    }
    void clear() { list_.clear(); }

private:
    std::vector<std::pair<std::int64_t, Ref<Handler>>> list_;
    std::int64_t last_ = 0;
};

}  // namespace fake_webview2

// An override that fails loudly: the backend is not expected to call it.
#define FAKE_WEBVIEW2_LOUD(interface, method) \
    { return ::fake_webview2::unimplemented(#interface "::" #method); }
