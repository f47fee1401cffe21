#include "base/Classes.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <iterator>
#include <typeinfo>

#include "base/Exceptions.h"

// TPersistent

void TPersistent::Assign(TPersistent* source)
{
    if (source == nullptr) throw EConvertError("Cannot assign nothing to a " + ClassName() + ".");
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest)
{
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName() + ".");
}

String TPersistent::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const String full = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    // The bare class name, without its namespaces.
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<' || full[i] == '(')
            ++depth;
        else if (full[i] == '>' || full[i] == ')')
            --depth;
        else if (depth == 0 && full.compare(i, 2, "::") == 0)
            start = i + 2;
    }
    return full.substr(start);
}

// TComponent

TComponent::TComponent(TComponent* owner)
{
    if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

// Each is taken off the list before it goes, so its own destructor does not
// come back to this list.
void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* component = FComponents.back();
        FComponents.pop_back();
        component->FOwner = nullptr;
        delete component;
    }
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[static_cast<size_t>(index)];
}

void TComponent::InsertComponent(TComponent* component)
{
    if (component->FOwner != nullptr) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
}

// From the back: components mostly go in the reverse order of their making,
// so an owner of thousands finds each at once.
void TComponent::RemoveComponent(TComponent* component)
{
    const auto found = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (found != FComponents.rend()) {
        FComponents.erase(std::next(found).base());
        component->FOwner = nullptr;
    }
}
