// Owning holders of the SDK value classes (TextAutoPtr, DataAutoPtr, ...).
//
// A holder creates its object when it is constructed and deletes it when it
// goes out of scope; it is used like a pointer (-> and *) and converts to a
// reference of the held object, which is how the value classes are passed to
// the SDK's operations.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace fmx {

template <class T>
class AutoPtr {
 public:
  AutoPtr() : m_object(new T()) {}
  // Creates the object from constructor arguments, as in
  // LocaleAutoPtr locale(Locale::kType_System).
  template <class A0, class... Args,
            class = typename std::enable_if<
                !std::is_same<typename std::decay<A0>::type, AutoPtr>::value>::type>
  explicit AutoPtr(A0&& a0, Args&&... args)
      : m_object(new T(std::forward<A0>(a0), std::forward<Args>(args)...)) {}
  AutoPtr(const AutoPtr&) = delete;
  AutoPtr& operator=(const AutoPtr&) = delete;
  AutoPtr(AutoPtr&&) noexcept = default;
  AutoPtr& operator=(AutoPtr&&) noexcept = default;

  T* get() const { return m_object.get(); }
  T* operator->() const { return m_object.get(); }
  T& operator*() const { return *m_object; }
  operator T&() const { return *m_object; }

  // Gives up ownership; the caller deletes the object.
  T* release() { return m_object.release(); }
  // Deletes the held object and holds `adopted` instead.
  void reset(T* adopted = nullptr) { m_object.reset(adopted); }

 private:
  std::unique_ptr<T> m_object;
};

}  // namespace fmx
