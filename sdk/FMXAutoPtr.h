// Owning holders of the SDK value classes (TextAutoPtr, DataAutoPtr, ...).
//
// A holder creates its object when it is constructed and deletes it when it
// goes out of scope; it is used like a pointer (-> and *) and converts to a
// reference of the held object, which is how the value classes are passed to
// the SDK's operations.
#pragma once

#include <memory>
#include <utility>

namespace fmx {

template <class T>
class AutoPtr {
 public:
  AutoPtr() : m_object(new T()) {}
  explicit AutoPtr(T* adopted) : m_object(adopted) {}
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

 protected:
  template <class... Args>
  static T* Make(Args&&... args) { return new T(std::forward<Args>(args)...); }

 private:
  std::unique_ptr<T> m_object;
};

}  // namespace fmx
