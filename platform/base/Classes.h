#pragma once

#include <functional>
#include <vector>

#include "base/Types.h"

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler bound to its receiver; Sender is the object that raised it.
using TNotifyEvent = std::function<void(TObject* sender)>;

class TPersistent : public TObject {
public:
    // Copies source into this object. The base asks the source to do it
    // (AssignTo); raises EConvertError when neither side can.
    virtual void Assign(TPersistent* source);
    // Class name for messages.
    virtual String ClassName() const;

protected:
    virtual void AssignTo(TPersistent* dest);
};

// A component belongs to its owner, which destroys it; a component destroyed
// first leaves its owner's list.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;  // EListError
    const String& Name() const { return FName; }
    void SetName(const String& name) { FName = name; }

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Destroys the components it owns, last first.
    void DestroyComponents();

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    String FName;
};
