/*
 * Tests TComponent ownership and TPersistent assignment. TCounted logs its name in its destructor,
 * so the log records the order of destruction. The tests check that an owner frees its components
 * last to first, that a component deleted early leaves its owner's list, and that InsertComponent
 * moves a component between owners. TSize and TPoint check that Assign defers to the source's
 * AssignTo and raises EConvertError when neither side handles the other.
 */
#include <gtest/gtest.h>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"

namespace {

// Records the order in which components go (each logs before the ones it
// owns go).
class TCounted : public TComponent {
public:
    TCounted(TComponent* owner, std::vector<String>& log, const String& name) : TComponent(owner), FLog(log)
    {
        SetName(name);
    }
    ~TCounted() override { FLog.push_back(Name()); }

private:
    std::vector<String>& FLog;
};

TEST(Component, OwnerDestroysWhatItOwnsLastFirst)
{
    std::vector<String> log;
    auto* owner = new TCounted(nullptr, log, "owner");
    new TCounted(owner, log, "first");
    auto* second = new TCounted(owner, log, "second");
    new TCounted(second, log, "grandchild");
    new TCounted(owner, log, "third");
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(1), second);
    EXPECT_EQ(second->Owner(), owner);
    delete owner;
    // The owner logs first, then its components go last to first: third, then second, whose
    // grandchild follows it, and finally first.
    EXPECT_EQ(log, (std::vector<String>{"owner", "third", "second", "grandchild", "first"}));
}

TEST(Component, ComponentDestroyedFirstLeavesItsOwner)
{
    std::vector<String> log;
    TCounted owner(nullptr, log, "owner");
    auto* a = new TCounted(&owner, log, "a");
    auto* b = new TCounted(&owner, log, "b");
    new TCounted(&owner, log, "c");
    delete b;
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(1)->Name(), "c");
    EXPECT_THROW(owner.Components(2), EListError);
    EXPECT_THROW(owner.Components(-1), EListError);
    // The log is declared before the owner, so it still exists when the owner's and c's
    // destructors add their names afterwards.
    log.clear();
    // The owner's own destructor runs after this test's end; each goes once.
}

TEST(Component, MovingToAnotherOwner)
{
    std::vector<String> log;
    {
        TCounted first(nullptr, log, "first");
        TCounted second(nullptr, log, "second");
        auto* moved = new TCounted(&first, log, "moved");
        // InsertComponent takes the component from its current owner, leaving first with none.
        second.InsertComponent(moved);
        EXPECT_EQ(first.ComponentCount(), 0);
        EXPECT_EQ(moved->Owner(), &second);
        second.RemoveComponent(moved);
        EXPECT_EQ(moved->Owner(), nullptr);
        first.InsertComponent(moved);
    }
    // Locals go in reverse order: second, which owns nothing by then, and then first, which owns
    // moved again and logs it after itself.
    EXPECT_EQ(log, (std::vector<String>{"second", "first", "moved"}));
}

class TPoint : public TPersistent {
public:
    int X = 0;
};

class TSize : public TPersistent {
public:
    int Width = 0;

protected:
    // Only the source's AssignTo knows how to copy a TSize into a TPoint. Any other destination
    // goes to the base, which raises, as the reverse Assign below shows.
    void AssignTo(TPersistent* dest) override
    {
        if (auto* point = dynamic_cast<TPoint*>(dest))
            point->X = Width;
        else
            TPersistent::AssignTo(dest);
    }
};

TEST(Persistent, AssignAsksTheSourceAndOtherwiseRaises)
{
    TPoint point;
    TSize size;
    size.Width = 7;
    point.Assign(&size);
    EXPECT_EQ(point.X, 7);

    try {
        size.Assign(&point);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TPoint to a TSize.");
    }
    EXPECT_THROW(point.Assign(nullptr), EConvertError);
}

}  // namespace
