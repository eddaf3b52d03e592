// scene-set fields and button operations: how a behaviour tells the scene loader which of its
// fields the scene may set, and which operations its buttons may call
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

class GameObject;

// A reference to a scene object that knows when the object is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const std::shared_ptr<T>& p) : p_(p), raw_(p.get()) {}  // NOLINT(google-explicit-constructor)
  Ref(T* p) {                                                 // NOLINT(google-explicit-constructor)
    if (p) {
      p_ = p->weak_from_this();
      raw_ = p;
    }
  }
  // The scene keeps the object alive; this only looks (without taking a reference: members read
  // their references every frame).
  T* get() const { return p_.expired() ? nullptr : raw_; }
  T* operator->() const {
    T* t = get();
    if (!t) missing();
    return t;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return !p_.expired(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  void reset() {
    p_.reset();
    raw_ = nullptr;
  }

 private:
  [[noreturn]] static void missing();
  std::weak_ptr<T> p_;
  T* raw_ = nullptr;
};

using ObjectRef = Ref<GameObject>;

[[noreturn]] void missingSceneReference();
template <class T>
void Ref<T>::missing() {
  missingSceneReference();
}

// An object template by name; the scene turns it into a copy (Scene::instantiate).
struct TemplateRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
};

// A material by name, from the scene's material table.
struct MaterialRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const MaterialRef&) const = default;
};

// The loader walks a behaviour's fields through this; each call names one field.
class FieldBinder {
 public:
  virtual ~FieldBinder() = default;
  virtual void field(std::string_view name, bool& value) = 0;
  virtual void field(std::string_view name, int& value) = 0;
  virtual void field(std::string_view name, float& value) = 0;
  virtual void field(std::string_view name, std::string& value) = 0;
  virtual void field(std::string_view name, Vec3& value) = 0;
  virtual void field(std::string_view name, Colour& value) = 0;
  virtual void field(std::string_view name, ObjectRef& value) = 0;
  virtual void field(std::string_view name, std::vector<ObjectRef>& value) = 0;
  virtual void field(std::string_view name, TemplateRef& value) = 0;
  virtual void field(std::string_view name, MaterialRef& value) = 0;
  virtual void field(std::string_view name, std::vector<MaterialRef>& value) = 0;
  virtual void field(std::string_view name, std::vector<int>& value) = 0;
  virtual void field(std::string_view name, std::vector<float>& value) = 0;
};

// The operations a behaviour offers to buttons, by name (the part after "Class.").
class OperationTable {
 public:
  using Operation = std::function<void(std::string_view argument)>;
  void add(std::string name, Operation op) { ops_.push_back({std::move(name), std::move(op)}); }
  void add(std::string name, std::function<void()> op) {
    ops_.push_back({std::move(name), [op = std::move(op)](std::string_view) { op(); }});
  }
  const Operation* find(std::string_view name) const {
    for (const auto& [n, op] : ops_)
      if (n == name) return &op;
    return nullptr;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [n, op] : ops_) out.push_back(n);
    return out;
  }

 private:
  std::vector<std::pair<std::string, Operation>> ops_;
};

}  // namespace crowdrun
